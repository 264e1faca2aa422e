#!/usr/bin/env python3
"""Holds quarnel's raw-byte output against objcopy's on generated files.

For files of data records at contiguous ascending addresses, at most 16
bytes each, the two outputs must be equal byte for byte. For files with an
extended linear address record at every 64 KiB, quarnel's output is
objcopy's with each address record's two data bytes inserted where the
record stands: quarnel concatenates the data fields of all records in file
order, whatever their type.

  run_differential.py --binary build/debug/quarnel [--objcopy objcopy]
"""

import argparse
import shlex
import os
import random
import subprocess
import sys
import tempfile


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import record_map_model  # noqa: E402


def hex_file(image, rng, line_end, linear_records):
    """Records of random length (1 to 16) covering `image` from address 0;
    none crosses a 64 KiB border, where an address record may stand."""
    lines = []
    at = 0
    while at < len(image):
        if linear_records and at % 65536 == 0 and at > 0:
            lines.append(cases.record(bytes([(at >> 24) & 0xFF, (at >> 16) & 0xFF]), 0,
                                      record_map_model.EXTENDED_LINEAR_ADDRESS))
        size = min(rng.randint(1, 16), len(image) - at, 65536 - at % 65536)
        lines.append(cases.record(image[at:at + size], at & 0xFFFF))
        at += size
    lines.append(b":00000001FF")
    return b"".join(line + line_end for line in lines)


def with_address_records(image):
    """objcopy's image with the data of each 64 KiB address record put in."""
    out = bytearray()
    for at in range(0, len(image), 65536):
        if at > 0:
            out += bytes([(at >> 24) & 0xFF, (at >> 16) & 0xFF])
        out += image[at:at + 65536]
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--objcopy", default="objcopy")
    parser.add_argument("--runner", default="",
                        help="command that runs the binary, e.g. an emulator")
    options = parser.parse_args()
    quarnel = os.path.abspath(options.binary)
    rng = random.Random(20261215)

    cases = []
    for size in (1, 15, 16, 17, 255, 4096, 65535):
        for line_end in (b"\r\n", b"\n"):
            cases.append((size, line_end, False))
    for size in (65536 + 1, 3 * 65536 + 100, 1 << 20):
        for line_end in (b"\r\n", b"\n"):
            cases.append((size, line_end, True))

    failed = 0
    with tempfile.TemporaryDirectory(prefix="quarnel-diff-") as work:
        for size, line_end, linear in cases:
            name = "%d bytes, %s%s" % (size, "CR LF" if line_end == b"\r\n" else "LF",
                                       ", address records" if linear else "")
            image = bytes(rng.getrandbits(8) for _ in range(size))
            source = os.path.join(work, "in.hex")
            with open(source, "wb") as f:
                f.write(hex_file(image, rng, line_end, linear))
            ours, theirs = os.path.join(work, "q.bin"), os.path.join(work, "o.bin")
            run = subprocess.run(shlex.split(options.runner) + [quarnel, source, ours],
                                 capture_output=True)
            subprocess.run([options.objcopy, "-I", "ihex", "-O", "binary", source, theirs],
                           check=True)
            with open(theirs, "rb") as f:
                peer = f.read()
            with open(ours, "rb") as f:
                got = f.read()
            expected = with_address_records(peer) if linear else peer
            problems = []
            if peer != image:
                problems.append("objcopy did not give the generated image")
            if run.stdout or run.returncode != 0:
                problems.append("quarnel said %r, status %d" % (run.stdout, run.returncode))
            if got != expected:
                first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                             min(len(got), len(expected)))
                problems.append("outputs differ at byte %d (lengths %d and %d)"
                                % (first, len(got), len(expected)))
            print(("FAIL " if problems else "ok   ") + name)
            for problem in problems:
                print("  " + problem)
            failed += bool(problems)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
