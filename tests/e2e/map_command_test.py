#!/usr/bin/env python3
"""quarnel-map end to end: its text and --json, its three exit statuses,
its usage, files it cannot read (missing, a directory, a fault mid-file), a
FIFO, an empty file, and standard output closed or full; with objcopy at
hand, a file that objcopy writes from a binary placed at 0x08000000.

  map_command_test.py --binary build/debug/quarnel-map
                      [--runner "qemu-arm -L ..."] [--platform windows] [--node] [--sanitized]

--node: the npm package's command, under node, which cannot start with its
standard output closed (the package's README says so). --sanitized: a
build under the sanitizers, whose memory no address-space limit can bound.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402
import record_map_model  # noqa: E402

record = cases.record
END = b":00000001FF"
LINEAR = record_map_model.EXTENDED_LINEAR_ADDRESS


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


FILES = {
    "in_order.hex": crlf(record(bytes(range(16)), 0x100), record(b"\x10\x11", 0x110), END),
    "for_a_part.hex": crlf(record(b"\x08\x00", 0, LINEAR), record(bytes(range(16)), 0), END),
    "out_of_order.hex": crlf(record(b"\x01\x02\x03\x04", 0x10), record(b"\xAA\xBB", 0x12),
                             record(b"\x05", 0x40), END, record(b"\x06", 0x41)),
    "fault.hex": crlf(record(b"\x01", 0)) + b":0300300002337A1F\r\n",
    "empty.hex": b"",
    "-dash.hex": crlf(record(b"\x01", 0), END),
    # 32 ranges, and a start address record of one byte.
    "thirty_two.hex": crlf(*[record(b"\x5A", 2 * i) for i in range(32)],
                           record(b"\x01", 0, record_map_model.START_SEGMENT_ADDRESS), END),
    # 34 ranges of a byte each.
    "many_ranges.hex": crlf(*[record(b"\x5A", 2 * i) for i in range(34)], END),
}


def ranges_listed(out):
    """The first 32 ranges, then how many more."""
    lines = out.splitlines()
    at = lines.index(b"address ranges: 34")
    return (lines[at + 1:at + 34] == [b"  0x%08X to 0x%08X, 1 byte" % (2 * i, 2 * i) for i in range(32)]
            + [b"  and 2 more (--json gives them all)"] and lines[at + 34].startswith(b"gaps: 33"))

USAGE = (b"Usage: quarnel-map [--json] <input hex file>\n"
         b"Says whether quarnel's image of the file (the data of every record\n"
         b"joined in file order) is the image placed by address that\n"
         b"objcopy -I ihex -O binary writes, where and why they part, and what\n"
         b"the file holds.\n"
         b"  --json   the map as JSON: the fields of the npm package's map()\n"
         b"  --help   this text\n"
         b"Exit status: 0 the two images are the same, 1 they differ, 2 the file\n"
         b"has a fault or cannot be read.\n")

OUT_OF_ORDER_TEXT = (
    b"out_of_order.hex: The image is not the one placed by address (what objcopy -O binary "
    b"writes): they part at offset 2, where line 2 fills again bytes placed before it, and "
    b"the placed image keeps its bytes.\n"
    b"records: 5\n"
    b"  data: 4\n"
    b"  end of file: 1\n"
    b"image: 8 bytes, the data of every record joined in file order\n"
    b"address ranges: 2\n"
    b"  0x00000010 to 0x00000013, 4 bytes\n"
    b"  0x00000040 to 0x00000041, 2 bytes\n"
    b"out of order: 1 data record, the first on line 2\n"
    b"overlapping: 1 data record, the first on line 2, at 0x00000012, which line 1 filled\n"
    b"gaps: 1, the first from 0x00000014 to 0x0000003F\n"
    b"after the end-of-file record: 1 record, the first on line 5\n")

SAME = b"The image is the one placed by address: objcopy -O binary writes the same bytes."
AT_ONCE = (b"they part at offset 0, where line 1 is not a data record, "
           b"and its bytes join the image.")

# Each case: its arguments, the status, and what standard output and
# standard error must be (bytes: exactly; a function: it must hold).
CASES = [
    ("the text of a file out of order", ["out_of_order.hex"], 1, OUT_OF_ORDER_TEXT, b""),
    ("data records in order are the placed image, with nothing to find", ["in_order.hex"], 0,
     b"in_order.hex: " + SAME + b"\n"
     b"records: 3\n"
     b"  data: 2\n"
     b"  end of file: 1\n"
     b"image: 18 bytes, the data of every record joined in file order\n"
     b"address ranges: 1\n"
     b"  0x00000100 to 0x00000111, 18 bytes\n", b""),
    ("an address record's bytes part them at once", ["for_a_part.hex"], 1,
     lambda out: AT_ONCE in out.splitlines()[0], b""),
    ("the first 32 ranges, then how many more", ["many_ranges.hex"], 1, ranges_listed, b""),
    ("32 ranges are all listed; a byte of another record is found", ["thirty_two.hex"], 1,
     lambda out: b"more (--json" not in out and b"  0x0000003E to 0x0000003E, 1 byte\n" in out
     and b"bytes of records that are not data: 1, the first on line 33\n" in out, b""),
    ("an empty file holds no records: its image is the placed one", ["empty.hex"], 0,
     lambda out: b"records: 0\n" in out, b""),
    ("--json gives the map's fields", ["--json", "out_of_order.hex"], 1,
     lambda out: json.loads(out)["verdict"]["why"] == "overlap" and out.endswith(b"}\n"), b""),
    ("--json after the file too", ["for_a_part.hex", "--json"], 1,
     lambda out: json.loads(out)["firstOtherBytesLine"] == 1, b""),
    ("-- ends the options", ["--", "-dash.hex"], 0, lambda out: out.startswith(b"-dash.hex: " + SAME), b""),
    ("a lone dash is a file's name", ["-"], 2, b"", b"quarnel-map: -: File not found\n"),
    ("so is the empty word", [""], 2, b"", b"quarnel-map: : File not found\n"),
    ("a fault mid-file: the reader's message", ["fault.hex"], 2, b"",
     b"quarnel-map: fault.hex: Checksum error 0x1E\n"),
    ("a missing file", ["missing.hex"], 2, b"", b"quarnel-map: missing.hex: File not found\n"),
    ("no file: the usage", [], 2, b"", USAGE),
    ("two files: the usage", ["in_order.hex", "empty.hex"], 2, b"", USAGE),
    ("an unknown option", ["-x", "in_order.hex"], 2, b"", b"quarnel-map: unknown option -x\n" + USAGE),
    ("--help", ["--help"], 0, USAGE, b""),
]


def run(command, directory, **streams):
    done = subprocess.run(command, cwd=directory, capture_output="stdout" not in streams,
                          **streams)
    return done.returncode, done.stdout or b"", done.stderr or b""


checked = []  # the names of the cases run


def check(name, got, status, out, err):
    checked.append(name)
    problems = []
    if got[0] != status:
        problems.append("%s: status %d, not %d" % (name, got[0], status))
    for stream, wanted, have in (("out", out, got[1]), ("err", err, got[2])):
        if wanted is None:
            continue
        if callable(wanted) and not wanted(have) or not callable(wanted) and have != wanted:
            problems.append("%s: standard %s is %r" % (name, stream, have[:300]))
    return problems


def out_of_memory_sweep(command, directory):
    """Under address-space limits from the least that maps a file of many
    ranges (which the map keeps) up: the whole map, or "out of memory" with
    status 2; never a crash, and the memory runs out at least once."""
    import resource
    path = os.path.join(directory, "ranges.hex")
    with open(path, "wb") as f:
        f.write(crlf(*[record(b"\x5A", (3 * i) & 0xFFFF, 0) if i % 21845 else
                       record(bytes([0, i // 21845]), 0, LINEAR) for i in range(200000)], END))
    whole = run(command + ["ranges.hex"], directory)

    def limited(size):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (size, size))
        done = subprocess.run(command + ["ranges.hex"], cwd=directory, capture_output=True,
                              preexec_fn=limit)
        return done.returncode, done.stdout, done.stderr
    low, high = 1 << 20, 1 << 32
    while high - low > 1 << 16:
        middle = (low + high) // 2
        low, high = (low, middle) if limited(middle) == whole else (middle, high)
    problems, ran_out = [], 0
    for size in range(max(high - (24 << 20), 1 << 20), high, 1 << 20):
        got = limited(size)
        if got == whole:
            continue
        if got[0] == 2 and got[1] == b"" and got[2] in (b"quarnel-map: out of memory\n",
                                                         b"quarnel-map: ranges.hex: Out of memory\n"):
            ran_out += 1
        elif got[0] < 0 and size < high - (8 << 20):
            pass  # too little to start the program at all: the loader's, not the map's
        else:
            problems.append("under %d bytes of address space: status %d, %r, %r"
                            % (size, got[0], got[1][:80], got[2][:200]))
    if not ran_out:
        problems.append("the memory never ran out in the sweep below %d bytes" % high)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--platform", default="posix")
    parser.add_argument("--node", action="store_true")
    parser.add_argument("--sanitized", action="store_true")
    options = parser.parse_args()
    command = shlex.split(options.runner) + [os.path.abspath(options.binary)]
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarnel-map-") as directory:
        for name, content in FILES.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(content)
        for name, args, status, out, err in CASES:
            problems += check(name, run(command + args, directory), status, out, err)
        if options.platform == "windows":
            print("skip a directory, a FIFO, closed and full standard output: POSIX cases")
        else:
            os.mkdir(os.path.join(directory, "folder"))
            problems += check("a directory", run(command + ["folder"], directory), 2, b"",
                              b"quarnel-map: folder: Access denied\n")
            fifo = os.path.join(directory, "fifo.hex")
            os.mkfifo(fifo)
            writer = subprocess.Popen(["sh", "-c", 'cat in_order.hex > fifo.hex'], cwd=directory)
            problems += check("a FIFO", run(command + ["fifo.hex"], directory), 0,
                              lambda out: SAME in out, b"")
            writer.wait()
            if options.node:
                print("skip standard output closed: node cannot start without it")
            else:
                closed = subprocess.run(command + ["in_order.hex"], cwd=directory,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=lambda: os.close(1))
                problems += check("standard output closed", (closed.returncode, b"", closed.stderr),
                                  2, None, b"quarnel-map: cannot write the map: Invalid file handle\n")
            with open("/dev/full", "wb") as full:
                problems += check("standard output full",
                                  run(command + ["in_order.hex"], directory, stdout=full,
                                      stderr=subprocess.PIPE), 2, None,
                                  b"quarnel-map: cannot write the map: Disk Full\n")
        if options.node:
            print("skip a decoder forced by an unknown name: the WebAssembly module reads no "
                  "environment variable")
        else:
            forced = subprocess.run(command + ["empty.hex"], cwd=directory, capture_output=True,
                                    env=dict(os.environ, QUARNEL_DECODER="avx9"))
            problems += check("a decoder forced by an unknown name",
                              (forced.returncode, forced.stdout, forced.stderr), 2, b"",
                              lambda err: re.fullmatch(
                                  rb'quarnel-map: empty.hex: QUARNEL_DECODER names "avx9", '
                                  rb'which is none of ([a-z0-9]+, )*plain\n', err))
        if options.platform == "windows" or options.runner or options.node or options.sanitized:
            print("skip out_of_memory_sweep: an address-space limit here would be the emulator's, "
                  "node's or the sanitizer's")
        else:
            problems += out_of_memory_sweep(command, directory)
        objcopy = shutil.which("objcopy")
        if objcopy and options.platform != "windows":
            # objcopy's own file of a binary at 0x08000000: its first line is an
            # extended linear address record.
            with open(os.path.join(directory, "firmware.bin"), "wb") as f:
                f.write(bytes(range(256)) * 64)
            subprocess.run([objcopy, "-I", "binary", "-O", "ihex", "--change-addresses",
                            "0x08000000", "firmware.bin", "objcopy.hex"], cwd=directory, check=True)
            problems += check("objcopy's file for a part at 0x08000000",
                              run(command + ["objcopy.hex"], directory), 1,
                              lambda out: AT_ONCE in out.splitlines()[0], b"")
        else:
            print("skip objcopy's file: no objcopy here")
    for problem in problems:
        print("FAIL " + problem)
    print("%d problems; %d cases" % (len(problems), len(checked)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
