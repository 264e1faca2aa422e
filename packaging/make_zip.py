#!/usr/bin/env python3
"""Writes the Windows zip of quarnel: quarnel.exe, quarnel-map.exe,
README.txt (the README with CR LF line ends) and LICENSE.txt, in a fixed
order with fixed times and modes, so that the same inputs always give the
same bytes.

  make_zip.py OUT.zip quarnel.exe quarnel-map.exe README.md LICENSE
"""

import os
import sys
import time
import zipfile


def fixed_time():
    # SOURCE_DATE_EPOCH when set; zip times cannot go below 1980.
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    return time.gmtime(max(epoch, 315532800))[:6]


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    out, exe, map_exe, readme, license_file = sys.argv[1:6]
    members = [
        ("quarnel.exe", open(exe, "rb").read()),
        ("quarnel-map.exe", open(map_exe, "rb").read()),
        ("README.txt", crlf(open(readme, "rb").read())),
        ("LICENSE.txt", crlf(open(license_file, "rb").read())),
    ]
    stamp = fixed_time()
    partial = out + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in sorted(members):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below is kept
            info.external_attr = 0o100644 << 16
            archive.writestr(info, data, compresslevel=9)
    os.replace(partial, out)


if __name__ == "__main__":
    main()
