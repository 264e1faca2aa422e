"""A second account of what a hex file holds, for the record map to be held
to: written from the Intel HEX format's definition and the reader's rules
(lines, Ctrl-Z, the order of the checks and their messages), kept apart
from the map's C++ and as plain as it can be, byte by byte.

  record_map_model.model(data: bytes) -> dict, the map's JSON fields
"""

CTRL_Z = 0x1A

# The record types by number, as the format defines them; OTHER counts all
# the rest, and a record whose type cannot be read. Every test that writes
# or counts records by type takes them from here.
(DATA, END_OF_FILE, EXTENDED_SEGMENT_ADDRESS, START_SEGMENT_ADDRESS,
 EXTENDED_LINEAR_ADDRESS, START_LINEAR_ADDRESS, OTHER) = range(7)
# What the map calls each, by number.
TYPE_NAMES = ["data", "end of file", "extended segment address",
              "start segment address", "extended linear address",
              "start linear address", "other types"]
DIGITS = "0123456789ABCDEF"

NOT_A_RECORD = "Invalid hex file or file corrupted"
BAD_DIGIT = "Invalid hex data, is file corrupted or invalid?"
TOO_MANY = "Invalid hex file format"


class Fault(Exception):
    pass


def lines(data):
    """The reader's lines: up to LF, CR or a Ctrl-Z; LF, CR and CR LF each
    end one; the input ends where no byte is left or the next is a Ctrl-Z."""
    at = 0
    while at < len(data) and data[at] != CTRL_Z:
        end = at
        while end < len(data) and data[end] not in (10, 13, CTRL_Z):
            end += 1
        yield data[at:end]
        at = end
        if at < len(data) and data[at] == 13:
            at += 1
            if at < len(data) and data[at] == 10:
                at += 1
        elif at < len(data) and data[at] == 10:
            at += 1


def value(line, first, width):
    """The field at character `first` (0 for the start mark), cut at the
    line's end: the value of the digits that are there."""
    result = 0
    for byte in line[first:first + width]:
        char = chr(byte).upper() if 0x61 <= byte <= 0x7A else chr(byte)
        if char not in DIGITS:
            raise Fault(BAD_DIGIT)
        result = result * 16 + DIGITS.index(char)
    return result


def whole(line, first, width):
    """The field's value when all its digits are there and valid, else None."""
    if len(line) < first + width:
        return None
    try:
        return value(line, first, width)
    except Fault:
        return None


def decode(line):
    """The record's data bytes, as the reader takes them, or a Fault."""
    if not line or line[0] != ord(":"):
        raise Fault(NOT_A_RECORD)
    count = value(line, 1, 2)
    if count == 0:
        return b""
    if count > 16:
        raise Fault(TOO_MANY)
    address = value(line, 3, 4)
    total = count + (address >> 8) + (address & 0xFF) + value(line, 7, 2)
    data = bytes(value(line, 9 + 2 * i, 2) for i in range(count))
    total += sum(data)
    computed = -total & 0xFF
    stored = value(line, 9 + 2 * count, 2)
    # A checksum that is not wholly on the line never passes.
    if len(line) < 11 + 2 * count or stored != computed:
        raise Fault("Checksum error 0x%X" % computed)
    return data


def model(data):
    """The map of `data`, field for field as the map's JSON gives it."""
    by_type = [0] * len(TYPE_NAMES)
    records = image = other_bytes = out_of_order = overlapping = after_end = 0
    failure = ""
    filled = set()  # every address a data record filled
    linear = False  # the last extended address record was a linear one
    base = 0
    previous_end = 0
    seen_end = False
    try:
        for line in lines(data):
            record = decode(line)
            address, kind = whole(line, 3, 4), whole(line, 7, 2)
            if address is None or kind is None:
                kind = OTHER
            records += 1
            after_end += seen_end
            by_type[min(kind, OTHER)] += 1
            image += len(record)
            if kind != DATA:
                other_bytes += len(record)
            if kind == DATA and record:
                if linear:
                    places = [(base + address + i) % (1 << 32) for i in range(len(record))]
                else:
                    places = [base + (address + i) % 0x10000 for i in range(len(record))]
                out_of_order += places[0] < previous_end
                overlapping += any(place in filled for place in places)
                filled.update(places)
                previous_end = places[-1] + 1
            elif kind == END_OF_FILE:
                seen_end = True
            elif kind == EXTENDED_SEGMENT_ADDRESS and len(record) == 2:
                linear, base = False, (record[0] << 8 | record[1]) * 16
            elif kind == EXTENDED_LINEAR_ADDRESS and len(record) == 2:
                linear, base = True, (record[0] << 8 | record[1]) << 16
    except Fault as fault:
        failure = str(fault)
    ranges = []
    for place in sorted(filled):
        if ranges and ranges[-1][1] == place:
            ranges[-1][1] += 1
        else:
            ranges.append([place, place + 1])
    return {
        "recordsByType": dict(zip(TYPE_NAMES, by_type)),
        "records": records,
        "imageBytes": image,
        "bytesOfOtherTypes": other_bytes,
        "outOfOrder": out_of_order,
        "overlapping": overlapping,
        "afterEndOfFile": after_end,
        "gaps": max(len(ranges) - 1, 0),
        "ranges": ranges,
        "failure": failure,
    }
