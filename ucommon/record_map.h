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
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ucommon/hex_source.h"
#include "ucommon/record_layout.h"

// Bytes [first, end) of the address space.
struct TAddressRange {
  std::uint64_t first;
  std::uint64_t end;
};

// Why quarnel's image and the image placed by address part: where a byte
// of quarnel's image comes from another record, or another of its bytes,
// than the placed image's byte there.
enum class TDifference : std::uint8_t {
  kNone,
  // The bytes of a record that is not a data record (an address record's
  // two, most often), which the placed image does not hold.
  kNotData,
  // A data record after the end-of-file record, which objcopy leaves out.
  kAfterEndOfFile,
  // A record that starts above where the one before it ended.
  kGap,
  // A record that starts below where the one before it ended.
  kOutOfOrder,
  // A record below the first one: the placed image starts with it.
  kBelowTheFirst,
  // A later record over bytes that the image already had placed right.
  kOverlap,
};

// What each TDifference is called, by its value: the map's JSON says these.
inline constexpr std::string_view kDifferenceNames[] = {
    "none",         "not data",        "after end of file", "gap",
    "out of order", "below the first", "overlap",
};
static_assert(std::size(kDifferenceNames) ==
              static_cast<std::size_t>(TDifference::kOverlap) + 1);

// The verdict: whether quarnel's image, which joins every record's data in
// file order, is the image placed by address that `objcopy -I ihex -O
// binary` writes (the data records before the end-of-file record, each
// byte at its extended address plus its offset, a later byte over an
// earlier one, gaps of 0x00); where not, the first offset at which they
// take their bytes from different places (as a rule the first at which the
// bytes differ, unless the bytes there happen to be the same), the line of
// the record that makes them part there, and why.
struct TVerdict {
  bool equal = true;
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
  TDifference why = TDifference::kNone;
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
  // The lines (from 1, as the reader counts them: every record is a line)
  // of the first record of each finding, 0 where there is none: out of
  // order (with its first address), overlapping (with the first address
  // it fills again, and the line of the record that filled it before),
  // after the end-of-file record, and not a data record but with bytes.
  std::uint64_t first_out_of_order_line = 0;
  std::uint64_t first_out_of_order_address = 0;
  std::uint64_t first_overlap_line = 0;
  std::uint64_t first_overlap_address = 0;
  std::uint64_t first_overlap_earlier_line = 0;
  std::uint64_t first_after_end_of_file_line = 0;
  std::uint64_t first_other_bytes_line = 0;
  TVerdict verdict;
  // The reader's message where the file has a fault; the map then holds
  // the records before it.
  std::string failure;
};

// The verdict in one sentence, as the page and quarnel-map say it.
std::string VerdictSentence(const TVerdict& verdict);

// Reads the records of `source` as LoadHexImage does (to its end or a
// Ctrl-Z, stopping at the first faulty line) and maps them.
TRecordMap MapRecords(THexSource& source);

// The map as a JSON object, for the web page and the npm package, its
// fields spelt as JavaScript spells names ("imageBytes", "outOfOrder"):
// "recordsByType" holds the count of each type by its name, in the types'
// order; "firstGap" the first gap's [first, end) addresses, or null; and
// "verdict" its "equal", "offset", "line", "why" (by its name) and
// "sentence" (VerdictSentence).
std::string RecordMapJson(const TRecordMap& map);
