#!/usr/bin/env python3
"""Holds the record map (the page's account of what a file holds) to its
model, tests/e2e/record_map_model.py, field for field: on named cases whose
figures are also written out here, on every fixture of the end-to-end
cases, and on a few thousand generated files (a fixed seed) of every record
type, count and address record, runs of the usual record of 16 bytes, with
checksums missing or cut, fields cut short, non-digits, every line end and
Ctrl-Z.

  run_map_model.py --map-records build/debug/map_records [--files N] [--seed S]
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import record_map_model  # noqa: E402

record = cases.record
END = b":00000001FF"
SEGMENT = record_map_model.EXTENDED_SEGMENT_ADDRESS
LINEAR = record_map_model.EXTENDED_LINEAR_ADDRESS


def data(address, count, fill=0xA5):
    return record(bytes([fill]) * count, address)


def by_type(counts):
    """The map's counts by type, from the counts in the types' order."""
    return dict(zip(record_map_model.TYPE_NAMES, counts))


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


# Each case: its text and the figures of its map that it pins (the rest is
# held to the model like every file).
NAMED = [
    ("an end-of-file record without its checksum ends the file",
     crlf(data(0, 4), b":00000001", data(4, 4)),
     {"recordsByType": by_type([2, 1, 0, 0, 0, 0, 0]), "afterEndOfFile": 1}),
    ("a record of no bytes with non-digits in its address or type is of another type",
     crlf(data(0, 4), b":00ZZZZ01FF", b":00000Z01FF", data(4, 4)),
     {"recordsByType": by_type([2, 0, 0, 0, 0, 0, 2]), "afterEndOfFile": 0}),
    ("a record of no bytes cut inside its address or type is of another type",
     crlf(b":00", b":0000", b":0000000", data(0, 1)),
     {"recordsByType": by_type([1, 0, 0, 0, 0, 0, 3]), "afterEndOfFile": 0}),
    ("a one-byte extended segment address record changes nothing",
     crlf(record(b"\x10\x00", 0, SEGMENT), record(b"\x20", 0, SEGMENT), data(0, 4)),
     {"ranges": [[0x10000, 0x10004]], "bytesOfOtherTypes": 3}),
    ("a three-byte extended linear address record changes nothing",
     crlf(record(b"\x00\x01", 0, LINEAR), record(b"\x00\x02\x00", 0, LINEAR), data(0, 4)),
     {"ranges": [[0x10000, 0x10004]], "bytesOfOtherTypes": 5}),
    ("an address record of no bytes changes nothing",
     crlf(record(b"\x00\x01", 0, LINEAR), record(b"", 0, LINEAR), record(b"", 0, SEGMENT), data(0, 4)),
     {"ranges": [[0x10000, 0x10004]], "recordsByType": by_type([1, 0, 1, 0, 2, 0, 0])}),
    ("a data record of no bytes adds no range, gap or disorder",
     crlf(data(0x20, 4), b":00010000FF", data(0x24, 4)),
     {"ranges": [[0x20, 0x28]], "gaps": 0, "outOfOrder": 0, "recordsByType": by_type([3, 0, 0, 0, 0, 0, 0])}),
    ("the bytes of an end-of-file record are bytes of other records",
     crlf(data(0, 4), record(b"\x01\x02\x03", 0, record_map_model.END_OF_FILE), data(4, 4)),
     {"bytesOfOtherTypes": 3, "imageBytes": 11, "afterEndOfFile": 1}),
    ("plain addresses wrap at 64 KiB",
     crlf(data(0xFFF8, 16), data(0x0008, 4)),
     {"ranges": [[0, 12], [0xFFF8, 0x10000]], "gaps": 1, "outOfOrder": 0}),
    ("addresses under a segment base wrap within its segment",
     crlf(record(b"\x10\x00", 0, SEGMENT), data(0xFFFC, 8)),
     {"ranges": [[0x10000, 0x10004], [0x1FFFC, 0x20000]], "gaps": 1}),
    ("addresses under a linear base cross 64 KiB",
     crlf(record(b"\x00\x00", 0, LINEAR), data(0xFFF8, 16)),
     {"ranges": [[0xFFF8, 0x10008]], "gaps": 0}),
    ("addresses under a linear base wrap at 4 GiB",
     crlf(record(b"\xFF\xFF", 0, LINEAR), data(0xFFFC, 8), data(0x0004, 4)),
     {"ranges": [[0, 4], [0xFFFF0004, 0xFFFF0008], [0xFFFFFFFC, 0x100000000]],
      "outOfOrder": 0, "overlapping": 0}),
    ("a wrapped record overlaps what its second piece meets",
     crlf(data(0x0000, 4), data(0xFFFE, 4)),
     {"ranges": [[0, 4], [0xFFFE, 0x10000]], "overlapping": 1, "outOfOrder": 0}),
    ("a record of no bytes needs no checksum, a record of bytes its whole checksum",
     crlf(data(0, 1), b":00000001", b":0000000", b":01000000FF", data(2, 1)),
     {"recordsByType": by_type([1, 1, 0, 0, 0, 0, 1]), "records": 3, "failure": "Checksum error 0x0"}),
    ("a fault ends the map with the reader's message",
     crlf(data(0, 4), b":0300300002337A1F", data(4, 4)),
     {"records": 1, "failure": "Checksum error 0x1E"}),
    ("Ctrl-Z ends the input quietly",
     crlf(data(0, 4)) + b"\x1A" + crlf(data(4, 4)),
     {"records": 1, "failure": ""}),
    ("a file for a part at 0x08000000 differs from objcopy's image at once, by its address record",
     crlf(record(b"\x08\x00", 0, LINEAR), data(0, 16), data(16, 16), END),
     {"verdict": {"equal": False, "offset": 0, "line": 1, "why": "not data"}, "firstOtherBytesLine": 1}),
    ("data records in order, one after the other, are objcopy's image",
     crlf(data(0x100, 16), data(0x110, 4), END),
     {"verdict": {"equal": True, "offset": 0, "line": 0, "why": "none"}}),
    ("a gap: objcopy fills it, quarnel's image goes on with the next record",
     crlf(data(0x100, 4), data(0x108, 4), END),
     {"verdict": {"equal": False, "offset": 4, "line": 2, "why": "gap"}, "firstGap": [0x104, 0x108]}),
    ("a record below the first: objcopy's image starts with it",
     crlf(data(0x100, 4), data(0x104, 4), data(0x80, 4), END),
     {"verdict": {"equal": False, "offset": 0, "line": 3, "why": "below the first"},
      "firstOutOfOrderLine": 3}),
    ("a later record over placed bytes: objcopy keeps the last one's",
     crlf(data(0x100, 8), data(0x108, 8), data(0x104, 2), data(0x104, 1), END),
     {"verdict": {"equal": False, "offset": 4, "line": 4, "why": "overlap"},
      "firstOverlapLine": 3, "firstOverlapAddress": 0x104, "firstOverlapEarlierLine": 1}),
    ("the line that filled an address before: descending records of one length",
     crlf(data(0x110, 16), data(0x100, 16), data(0x104, 1), END),
     {"firstOverlapLine": 3, "firstOverlapAddress": 0x104, "firstOverlapEarlierLine": 2}),
    ("the line that filled an address before: the first byte of a record in a run",
     crlf(data(0x100, 16), data(0x110, 16), data(0x110, 1), END),
     {"firstOverlapLine": 3, "firstOverlapAddress": 0x110, "firstOverlapEarlierLine": 2}),
    ("the line that filled an address before: just past a wrapped record's second piece",
     crlf(data(0xFFF8, 16), data(0x0008, 4), data(0x0008, 1), END),
     {"firstOverlapLine": 3, "firstOverlapAddress": 8, "firstOverlapEarlierLine": 2}),
    ("a record after the end-of-file record: objcopy leaves it out",
     crlf(data(0, 4), END, data(4, 4)),
     {"verdict": {"equal": False, "offset": 4, "line": 3, "why": "after end of file"},
      "firstAfterEndOfFileLine": 3}),
    ("a line of another kind",
     crlf(data(0, 4)) + b"\r\n",
     {"records": 1, "failure": "Invalid hex file or file corrupted"}),
]


def with_checksum_cut(line, rng):
    """`line` with its checksum dropped or cut to one digit where the digits
    there still match: a record of bytes fails all the same."""
    checksum = int(line[-2:], 16)
    if checksum == 0 and rng.random() < 0.5:
        return line[:-2]
    if checksum < 16:
        return line[:-2] + b"%X" % checksum
    return line


def random_line(rng, state):
    """One line of a generated file: mostly records the reader accepts."""
    roll = rng.random()
    if roll < 0.008:
        return b""  # an empty line: a fault
    if roll < 0.02:
        line = record(bytes(rng.randrange(256) for _ in range(rng.randrange(17))), rng.randrange(65536))
        cut = rng.randrange(len(line) + 1)
        return line[:cut]  # cut inside a field: most fail, some hold
    if roll < 0.05:
        return rng.choice([b":00ZZZZ01FF", b":00000Z01", b":00", b":0", b":", b":00000001",
                           b":0000000", b":000000", b":00010000FF", b" :00000001FF",
                           b":11ZZ", b":01FF", b":01000000FF", b":0300300002337A1F",
                           b":03 0300002337A1E"])
    if roll < 0.22:
        kind = rng.choice([SEGMENT, LINEAR])
        count = rng.choice([2, 2, 2, 0, 1, 3, 16])
        value = rng.choice([0x0000, 0x0001, 0x1000, 0xFFFF, 0xF000, rng.randrange(65536)])
        line = record((bytes([value >> 8, value & 0xFF]) + bytes(14))[:count], rng.randrange(65536), kind)
    elif roll < 0.30:
        kind = rng.choice([record_map_model.END_OF_FILE, record_map_model.START_SEGMENT_ADDRESS,
                           record_map_model.START_LINEAR_ADDRESS, record_map_model.OTHER, 0x1F, 0xFF])
        count = 16 if rng.random() < 0.2 else rng.randrange(5)
        line = record(bytes(rng.randrange(256) for _ in range(count)), rng.randrange(65536), kind)
    else:
        # Often the usual record, so that runs of them come up.
        count = 16 if rng.random() < 0.4 else rng.randrange(17)
        if rng.random() < 0.5:
            address = state["next"]
        else:
            address = rng.choice([0, 0xFFF8, 0xFFF0, 0xFFFF, rng.randrange(65536)])
        state["next"] = (address + count) & 0xFFFF
        line = record(bytes(rng.randrange(256) for _ in range(count)), address)
    if rng.random() < 0.01:
        line = with_checksum_cut(line, rng)
    if rng.random() < 0.05:
        line = line.lower()
    if rng.random() < 0.05:
        line += b"  trailing text"
    return line


def random_file(rng):
    state = {"next": 0}
    out = b""
    for _ in range(rng.randrange(1, 40)):
        out += random_line(rng, state) + rng.choice([b"\n", b"\r", b"\r\n"])
    roll = rng.random()
    if roll < 0.05:
        out += b"\x1A" + random_line(rng, state)
    elif roll < 0.10:
        cut = rng.randrange(len(out) + 1)
        out = out[:cut] + b"\x1A" + out[cut:]
    elif roll < 0.15:
        out = out.rstrip(b"\r\n")
    return out


def fixtures():
    """Every fixture file of the end-to-end cases that is given as bytes."""
    seen = set()
    for case in cases.CASES:
        for name, content in case.files.items():
            if isinstance(content, bytes) and content not in seen and len(content) < (1 << 20):
                seen.add(content)
                yield "e2e %s: %s" % (case.name, name), content


def mapped(tool, texts, directory):
    """The map's JSON of each text, from the native program."""
    paths = []
    for index, text in enumerate(texts):
        path = os.path.join(directory, "%d.hex" % index)
        with open(path, "wb") as f:
            f.write(text)
        paths.append(path)
    maps = []
    for at in range(0, len(paths), 400):
        run = subprocess.run([tool] + paths[at:at + 400], capture_output=True, check=True)
        maps += [json.loads(line) for line in run.stdout.decode().splitlines()]
    for path in paths:
        os.remove(path)
    return maps


def objcopy_file(rng):
    """A file that objcopy converts, its addresses near each other: data
    records of every count, in order, out of order, overlapping, with gaps,
    under segment and linear bases of two bytes, start address records,
    records after the end-of-file record."""
    lines, address = [], rng.randrange(0x40)
    for _ in range(rng.randrange(1, 24)):
        roll = rng.random()
        if roll < 0.1:
            kind = rng.choice([SEGMENT, LINEAR])
            lines.append(record(bytes([0, rng.choice([0, 0, 1])]), 0, kind))
        elif roll < 0.15:
            lines.append(record(bytes(rng.randrange(256) for _ in range(4)), 0,
                                rng.choice([record_map_model.START_SEGMENT_ADDRESS,
                                            record_map_model.START_LINEAR_ADDRESS])))
        elif roll < 0.18:
            lines.append(END)
        else:
            count = rng.choice([16, 16, 1, 2, 3, 8, 0, rng.randrange(17)])
            # Small repeated values, so that bytes from different places
            # are sometimes the same.
            fill = bytes(rng.choice([0, 0, 1, rng.randrange(256)]) for _ in range(count))
            lines.append(record(fill, address & 0xFFFF))
            address = rng.choice([address + count] * 6 + [address + count + rng.randrange(1, 9),
                                                          max(address - rng.randrange(1, 20), 0),
                                                          rng.randrange(0x100)])
    return crlf(*lines)


def against_objcopy(files, maps, directory):
    """On every file that objcopy converts: the model's placed image is the
    bytes objcopy writes, and the map's verdict holds to them: "equal" only
    where quarnel's image is those bytes; elsewhere they agree up to the
    verdict's offset, and differ there unless the two bytes there happen
    to be the same (the verdict names where the bytes come from different
    places). Returns the problems, and counts of what was seen."""
    problems, seen = [], {"converted": 0, "equal": 0, "same byte at the offset": 0,
                          "same bytes from other places": 0}
    for (name, text), got in zip(files, maps):
        joined, expected = record_map_model.images(text, 1 << 20)
        if joined is None or expected is None:
            continue
        source, out = os.path.join(directory, "in.hex"), os.path.join(directory, "out.bin")
        with open(source, "wb") as f:
            f.write(text)
        if subprocess.run(["objcopy", "-I", "ihex", "-O", "binary", source, out],
                          capture_output=True).returncode != 0:
            continue
        seen["converted"] += 1
        with open(out, "rb") as f:
            written = f.read()
        verdict = got["verdict"]
        offset = verdict["offset"]
        if written != expected:
            problems.append("%s: objcopy writes %r, the model %r" % (name, written[:40], expected[:40]))
        elif verdict["equal"]:
            seen["equal"] += 1
            if joined != written:
                problems.append("%s: \"equal\", but objcopy writes %r, quarnel %r"
                                % (name, written[:40], joined[:40]))
        elif joined == written:
            seen["same bytes from other places"] += 1
        elif joined[:offset] != written[:offset]:
            problems.append("%s: they part at %d, but objcopy writes %r, quarnel %r"
                            % (name, offset, written[:40], joined[:40]))
        elif offset < min(len(joined), len(written)) and joined[offset] == written[offset]:
            seen["same byte at the offset"] += 1
    return problems, seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--map-records", required=True, help="the native map's printer")
    parser.add_argument("--files", type=int, default=4000)
    parser.add_argument("--seed", type=int, default=37)
    options = parser.parse_args()
    rng = random.Random(options.seed)
    named = [(name, text) for name, text, _ in NAMED]
    inputs = named + list(fixtures()) + [
        ("generated file %d" % i, random_file(rng)) for i in range(options.files)] + [
        ("objcopy's kind of file %d" % i, objcopy_file(rng)) for i in range(options.files // 4)]
    problems = []
    for name, text, pinned in NAMED:
        expected = record_map_model.model(text)
        for field, figure in pinned.items():
            if expected[field] != figure:
                problems.append("%s: the model gives %s %r, the case %r" % (name, field, expected[field], figure))
    with tempfile.TemporaryDirectory(prefix="quarnel-map-") as directory:
        maps = mapped(os.path.abspath(options.map_records), [text for _, text in inputs], directory)
        if shutil.which("objcopy"):
            found, seen = against_objcopy(inputs, maps, directory)
            problems += found
            print("against objcopy: %s" % ", ".join("%s %d" % item for item in seen.items()))
        else:
            print("skip against_objcopy: no objcopy here")
    for (name, text), got in zip(inputs, maps):
        expected = record_map_model.model(text)
        # Its sentence is the program's own text, tested by the unit tests.
        got["verdict"].pop("sentence", None)
        for field in expected:
            if got.get(field) != expected[field]:
                problems.append("%s: %s is %r, the model's %r\n  file: %s"
                                % (name, field, got.get(field), expected[field], cases.show(text)))
        # The types by name, in their order: one count for each.
        if set(got) != set(expected) \
                or list(got["recordsByType"]) != record_map_model.TYPE_NAMES:
            problems.append("%s: the map's fields %s, the model's %s" % (name, sorted(got), sorted(expected)))
    for problem in problems[:20]:
        print("FAIL " + problem)
    faulty = sum(1 for m in maps if m["failure"])
    records = sum(m["records"] for m in maps)
    print("%d problems; %d files (%d named, %d ending at a fault), %d records mapped"
          % (len(problems), len(inputs), len(NAMED), faulty, records))
    return 1 if problems or len(maps) != len(inputs) else 0


if __name__ == "__main__":
    sys.exit(main())
