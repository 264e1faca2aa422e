// Intel HEX records written field by field, for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ucommon/record_layout.h"

namespace hex_records {

// The record of `type` at `address` (16 bits) with the `count` bytes of
// `data`, in upper-case hex with its checksum, without a line end.
std::string Record(TRecordType type, unsigned address, const std::uint8_t* data,
                   std::size_t count);
// The same with any type byte, the format's or not.
std::string Record(std::uint8_t type, unsigned address,
                   const std::uint8_t* data, std::size_t count);

// A data record of `count` bytes (1 to 16) made from `seed`, which also
// gives its address: different seeds, different records.
std::string DataRecord(std::size_t count, unsigned seed);

// `count` records of 16 data bytes made from `seed` (of any type and
// address), each followed by the next of `line_ends` in turn, and their
// data bytes in file order.
struct TUsualRecords {
  std::string text;
  std::vector<std::uint8_t> bytes;
};
TUsualRecords UsualRecords(std::size_t count, unsigned seed,
                           const std::vector<std::string>& line_ends);

}  // namespace hex_records
