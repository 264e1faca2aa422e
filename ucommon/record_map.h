// A map of what a hex file holds, record by record, for the reader who asks
// where the bytes of an image come from: the records by type, the address
// ranges that the data records state (with the extended segment and linear
// address records of two bytes applied, and addresses wrapping at the end
// of a segment or of 4 GiB, as the format defines them), and where the
// image, which joins every record's data in file order, differs from what
// placing the data at its addresses would give.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ucommon/hex_source.h"
#include "ucommon/record_layout.h"

// Bytes [first, end) of the address space.
struct TAddressRange {
  std::uint64_t first;
  std::uint64_t end;
};

struct TRecordMap {
  // Records of each TRecordType, by its number; any other type, and a
  // record whose address and type fields are not both whole, is counted in
  // the last entry (kRecordTypeNames names them all).
  std::array<std::uint64_t, kRecordTypes + 1> records_by_type{};
  std::uint64_t records = 0;
  // The image's length: the data bytes of every record.
  std::uint64_t image_bytes = 0;
  // Of those, the bytes of records that are not data records (address,
  // start and end-of-file records, ...): quarnel joins them to the image
  // too.
  std::uint64_t bytes_of_other_types = 0;
  // The addresses the data records fill, merged where they touch, in
  // ascending order; a record whose addresses wrap fills two pieces.
  std::vector<TAddressRange> ranges;
  // Data records that start below the end (the address after the last
  // byte) of the data record before them.
  std::uint64_t out_of_order = 0;
  // Data records with a byte at an address that an earlier one filled.
  std::uint64_t overlapping = 0;
  // Records after the first end-of-file record (type 01, with or without
  // its checksum).
  std::uint64_t after_end_of_file = 0;
  // The reader's message where the file has a fault; the map then holds
  // the records before it.
  std::string failure;
};

// Reads the records of `source` as LoadHexImage does (to its end or a
// Ctrl-Z, stopping at the first faulty line) and maps them.
TRecordMap MapRecords(THexSource& source);

// The map as a JSON object, for the web page and the npm package, its
// fields spelt as JavaScript spells names ("imageBytes", "outOfOrder"):
// "recordsByType" holds the count of each type by its name, in the types'
// order.
std::string RecordMapJson(const TRecordMap& map);
