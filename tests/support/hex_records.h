// Intel HEX records written field by field, for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hex_records {

// The record of `type` at `address` (16 bits) with the `count` bytes of
// `data`, in upper-case hex with its checksum, without a line end.
std::string Record(unsigned type, unsigned address, const std::uint8_t* data,
                   std::size_t count);

// A data record of `count` bytes (1 to 16) made from `seed`, which also
// gives its address: different seeds, different records.
std::string DataRecord(std::size_t count, unsigned seed);

}  // namespace hex_records
