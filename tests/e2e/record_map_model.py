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
    objcopy_bases = {EXTENDED_SEGMENT_ADDRESS: 0, EXTENDED_LINEAR_ADDRESS: 0}
    previous_end = 0
    seen_end = False
    firsts = dict.fromkeys(["firstOutOfOrderLine", "firstOutOfOrderAddress", "firstOverlapLine", "firstOverlapAddress",
                            "firstOverlapEarlierLine", "firstAfterEndOfFileLine",
                            "firstOtherBytesLine"], 0)
    filler = {}  # the line that first filled each address
    # Each record: its line, kind, whether it follows the end-of-file record,
    # its address as objcopy takes it and its count of bytes.
    kept = []
    sources = []  # quarnel's image: for each byte, (line, index in its record)
    placed = {}  # objcopy's image: for each address, (line, index), the later over the earlier
    try:
        for line in lines(data):
            record = decode(line)
            address, kind = whole(line, 3, 4), whole(line, 7, 2)
            if address is None or kind is None:
                kind = OTHER
            records += 1
            after_end += seen_end
            if seen_end and not firsts["firstAfterEndOfFileLine"]:
                firsts["firstAfterEndOfFileLine"] = records
            by_type[min(kind, OTHER)] += 1
            image += len(record)
            if kind != DATA:
                other_bytes += len(record)
                if record and not firsts["firstOtherBytesLine"]:
                    firsts["firstOtherBytesLine"] = records
            objcopy_address = sum(objcopy_bases.values()) + (address or 0)
            kept.append((records, min(kind, OTHER), seen_end, objcopy_address, len(record)))
            sources += [(records, i) for i in range(len(record))]
            if kind == DATA and not seen_end:
                # objcopy: no address wraps.
                placed.update((objcopy_address + i, (records, i)) for i in range(len(record)))
            if kind == DATA and record:
                if linear:
                    places = [(base + address + i) % (1 << 32) for i in range(len(record))]
                else:
                    places = [base + (address + i) % 0x10000 for i in range(len(record))]
                if places[0] < previous_end:
                    out_of_order += 1
                    if not firsts["firstOutOfOrderLine"]:
                        firsts["firstOutOfOrderLine"], firsts["firstOutOfOrderAddress"] = records, places[0]
                again = [place for place in places if place in filled]
                if again:
                    overlapping += 1
                    if not firsts["firstOverlapLine"]:
                        firsts["firstOverlapLine"], firsts["firstOverlapAddress"] = records, again[0]
                        firsts["firstOverlapEarlierLine"] = filler[again[0]]
                for place in places:
                    filler.setdefault(place, records)
                filled.update(places)
                previous_end = places[-1] + 1
            elif kind == END_OF_FILE:
                seen_end = True
            elif kind == EXTENDED_SEGMENT_ADDRESS and len(record) == 2:
                linear, base = False, (record[0] << 8 | record[1]) * 16
                objcopy_bases[kind] = base
            elif kind == EXTENDED_LINEAR_ADDRESS and len(record) == 2:
                linear, base = True, (record[0] << 8 | record[1]) << 16
                objcopy_bases[kind] = base
    except Fault as fault:
        failure = str(fault)
    ranges = []
    for place in sorted(filled):
        if ranges and ranges[-1][1] == place:
            ranges[-1][1] += 1
        else:
            ranges.append([place, place + 1])
    return dict({
        "recordsByType": dict(zip(TYPE_NAMES, by_type)),
        "records": records,
        "imageBytes": image,
        "bytesOfOtherTypes": other_bytes,
        "outOfOrder": out_of_order,
        "overlapping": overlapping,
        "afterEndOfFile": after_end,
        "gaps": max(len(ranges) - 1, 0),
        "firstGap": [ranges[0][1], ranges[1][0]] if len(ranges) > 1 else None,
        "verdict": verdict(kept, sources, placed),
        "ranges": ranges,
        "failure": failure,
    }, **firsts)


def verdict(kept, sources, placed):
    """Whether quarnel's image (`sources`: the line and index of each of its
    bytes) is objcopy's (`placed`: the same, by address); where not, the
    first offset whose bytes come from different places, and why."""
    low = min(placed) if placed else 0
    span = max(placed) + 1 - low if placed else 0
    offset = next((k for k in range(min(len(sources), span)) if sources[k] != placed.get(low + k)),
                  min(len(sources), span))
    if offset == len(sources) == span:
        return {"equal": True, "offset": 0, "line": 0, "why": "none"}
    record = {line: (kind, after_end, address) for line, kind, after_end, address, _ in kept}
    first_kind, first_after_end, first_address = record[sources[0][0]]
    below = [line for line, kind, after_end, address, count in kept
             if kind == DATA and not after_end and count and address < first_address]
    line, index = sources[offset]  # quarnel's image never ends first
    kind, after_end, address = record[line]
    if first_kind == DATA and not first_after_end and below:
        why, line = "below the first", below[0]
    elif kind != DATA or after_end:
        why = "after end of file" if kind == DATA else "not data"
    elif address + index == low + offset:
        # Its byte is where objcopy places it, but a later record's is there.
        why, line = "overlap", placed[low + offset][0]
    else:
        why = "gap" if address > low + offset else "out of order"
    return {"equal": False, "offset": offset, "line": line, "why": why}


def images(data, largest):
    """quarnel's image of `data` (every record's bytes in file order) and
    the image placed by address as objcopy writes it (the data records
    before the end-of-file record, no address wrapped, a later byte over an
    earlier one, gaps of 0x00), or None for that one where it would be
    longer than `largest`, and for both where the file has a fault."""
    joined, placed, bases = b"", {}, {EXTENDED_SEGMENT_ADDRESS: 0, EXTENDED_LINEAR_ADDRESS: 0}
    seen_end = False
    try:
        for line in lines(data):
            record = decode(line)
            joined += record
            kind = whole(line, 7, 2)
            if kind == DATA and not seen_end:
                base = sum(bases.values())
                placed.update((base + value(line, 3, 4) + i, byte) for i, byte in enumerate(record))
            elif kind == END_OF_FILE:
                seen_end = True
            elif kind in bases and len(record) == 2:
                # objcopy adds the last of each kind.
                bases[kind] = (record[0] << 8 | record[1]) << (4 if kind == EXTENDED_SEGMENT_ADDRESS else 16)
    except Fault:
        return None, None
    if not placed:
        return joined, b""
    low, end = min(placed), max(placed) + 1
    if end - low > largest:
        return joined, None
    return joined, bytes(placed.get(address, 0) for address in range(low, end))
