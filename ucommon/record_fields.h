// Decoding of the fields of one Intel HEX record, shared by the reader's
// general path and its fast path over the read buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace record_fields {

// Digit values; anything that is not a hex digit has the bit kInvalid set,
// so that OR-ing the values of a whole record tests all of its digits.
inline constexpr unsigned kInvalid = 0x10;
inline constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['A' + i] = static_cast<std::uint8_t>(10 + i);
    table['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return table;
}();

inline unsigned DigitValue(char c) {
  return kDigitValue[static_cast<unsigned char>(c)];
}

// A record of `count` data bytes spans this many characters, start mark
// and checksum included.
constexpr std::size_t RecordLength(std::size_t count) { return 11 + 2 * count; }

struct TChecksum {
  unsigned computed;  // from the fields before the checksum
  unsigned stored;    // the checksum field's value
};

// Decodes a record whose fields all lie within `record` (from its start
// mark to its checksum): the `count` data bytes into `bytes` and both
// checksums. Returns false when any of those characters is not a hex digit;
// `bytes` and `checksum` are then meaningless.
bool DecodeRecordFields(const char* record, std::size_t count,
                        std::uint8_t* bytes, TChecksum& checksum);

// Decodes the run of records at the start of `text` that have 16 data
// bytes, valid digits and a right checksum, each ended by LF or CR LF (or a
// lone CR), into `bytes`, 16 per record, at most `max_records` of them. A
// record counts only if it lies within `size` characters together with two
// more. Returns the number of records; `used` is set to the characters they
// span, line ends included.
std::size_t DecodeRunOfRecords(const char* text, std::size_t size,
                               std::uint8_t* bytes, std::size_t max_records,
                               std::size_t& used);

}  // namespace record_fields
