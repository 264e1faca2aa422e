#!/usr/bin/env python3
"""Checks the release packages that build_packages.sh made in OUT_DIR: the
zips' members and the version resource of each .exe. The Debian package is
checked by .ci/run, which installs it.

  check_packages.py OUT_DIR VERSION
"""

import io
import sys
import zipfile

import pefile  # python3-pefile


def version_strings(exe_bytes):
    pe = pefile.PE(data=exe_bytes)
    strings = {}
    for info in pe.FileInfo:
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    strings.update({k.decode(): v.decode()
                                    for k, v in table.entries.items()})
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
               fixed.FileVersionLS >> 16, fixed.ProductVersionMS >> 16,
               fixed.ProductVersionMS & 0xFFFF, fixed.ProductVersionLS >> 16)
    return strings, numbers, pe.FILE_HEADER.TimeDateStamp, pe.FILE_HEADER.Machine


def check_zip(path, version, machine):
    problems = []
    with zipfile.ZipFile(path) as archive:
        names = sorted(archive.namelist())
        if names != ["LICENSE.txt", "README.txt", "quarnel-map.exe", "quarnel.exe"]:
            problems.append("%s holds %s" % (path, names))
            return problems
        for text in ("README.txt", "LICENSE.txt"):
            data = archive.read(text)
            if data.count(b"\n") != data.count(b"\r\n") or b"\r\n" not in data:
                problems.append("%s: %s has line ends other than CR LF" % (path, text))
        programs = {name: version_strings(archive.read(name + ".exe"))
                    for name in ("quarnel", "quarnel-map")}
    major, minor, patch = (int(part) for part in version.split("."))
    for name, (strings, numbers, stamp, pe_machine) in programs.items():
        exe = "%s: %s.exe" % (path, name)
        expected = {"FileVersion": version, "ProductVersion": version,
                    "ProductName": "quarnel", "InternalName": name,
                    "OriginalFilename": name + ".exe",
                    "LegalCopyright": "Copyright (c) 2026 The quarnel authors"}
        for key, value in expected.items():
            if strings.get(key) != value:
                problems.append("%s: %s is %r, not %r" % (exe, key, strings.get(key), value))
        if not strings.get("FileDescription"):
            problems.append("%s: no FileDescription" % exe)
        if numbers != (major, minor, patch) * 2:
            problems.append("%s: version numbers %s" % (exe, numbers))
        if stamp != 0:
            problems.append("%s: the image carries a link time" % exe)
        if pe_machine != machine:
            problems.append("%s: machine %#x, not %#x" % (exe, pe_machine, machine))
    return problems


def main():
    out, version = sys.argv[1:3]
    problems = check_zip("%s/quarnel-%s-win32.zip" % (out, version), version, 0x14C)
    problems += check_zip("%s/quarnel-%s-win64.zip" % (out, version), version, 0x8664)
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print("zips and version resources as expected")


if __name__ == "__main__":
    main()
