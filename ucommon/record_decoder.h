// The checks and the decoding of one Intel HEX record, in one place: the
// general path, which reads a line field by field and reports each fault
// with its message, and the fast path over the read buffer, which takes a
// record only when it has no fault at all and leaves any other to the
// general path (runs of records: record_runs.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ucommon/record_layout.h"

// The reader's messages: raised by the decoder, and shown by the README and
// the man page, which a test holds to these.
namespace reader_messages {
inline constexpr char kNotARecord[] = "Invalid hex file or file corrupted";
inline constexpr char kBadDigit[] =
    "Invalid hex data, is file corrupted or invalid?";
inline constexpr char kTooManyBytes[] = "Invalid hex file format";
// Followed by the computed checksum in upper-case hex, without leading
// zeros ("Checksum error 0x1E", "Checksum error 0x5").
inline constexpr char kChecksumError[] = "Checksum error 0x";
inline constexpr const char* kAll[] = {kNotARecord, kBadDigit, kTooManyBytes,
                                       kChecksumError};
}  // namespace reader_messages

// The value of a string of hex digits (either case); 0 for the empty string.
// Raises "Invalid hex data, is file corrupted or invalid?" on any other
// character. Digits beyond the 16th push the first ones out.
std::int64_t HexStrToInt(std::string_view text);

// Decodes one line (without its line end) into `bytes` (room for
// kMaxRecordBytes); returns the number of data bytes. Only the first
// kExaminedLength characters matter. Raises the reader's message on a
// malformed line and on a checksum mismatch, a checksum field cut short
// included.
std::size_t DecodeRecordBytes(std::string_view line, std::uint8_t* bytes);

// The record at the start of `text` when every one of its fields is there
// and valid, its checksum is right and its line end (LF, CR LF, a lone CR
// or a Ctrl-Z) follows within `text`: its data bytes go to `bytes` and
// their number to `count`; returns the characters it spans with its line
// end (a Ctrl-Z is left where it is, to end the input). Returns 0 for
// anything else, for the general path to read.
std::size_t DecodeValidRecord(std::string_view text, std::uint8_t* bytes,
                              std::size_t& count);

namespace record_decoder {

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

}  // namespace record_decoder
