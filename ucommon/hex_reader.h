// The Intel HEX reader: text lines to the bytes of their data fields.
//
// Records are appended in file order whatever their type or address; a
// record carries at most 16 data bytes. Every failure raises an Exception
// with one of the four reader messages, or the failure of the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ucommon/binary_collection.h"

inline constexpr std::size_t kMaxRecordBytes = 16;

// The decoder never looks past this many characters of a line: start mark,
// count, address, type, 16 data bytes and the checksum.
inline constexpr std::size_t kExaminedLength = 11 + 2 * kMaxRecordBytes;

// The value of a string of hex digits (either case); 0 for the empty string.
// Raises "Invalid hex data, is file corrupted or invalid?" on any other
// character. Digits beyond the 16th push the first ones out.
std::int64_t HexStrToInt(std::string_view text);

// Decodes one line (without its line end) into `bytes`, which starts empty.
// Only the first kExaminedLength characters matter. Raises on a malformed
// line and on a checksum mismatch, including a checksum field cut short.
void DecodeHexRecord(std::string_view line, TBinaryCollection& bytes);

// The same, into `bytes` (room for kMaxRecordBytes); returns the number of
// data bytes.
std::size_t DecodeRecordBytes(std::string_view line, std::uint8_t* bytes);

// Where the reader takes its text from.
class THexSource {
 public:
  virtual ~THexSource() = default;
  // Reads at most `size` bytes; returns 0 at the end of the input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Reads lines ended by LF, CR or CR LF from `source` until its end or a
// Ctrl-Z (byte 26) and appends the bytes of each record to `image`, which
// starts empty. On failure `image` keeps the bytes of the earlier records.
void LoadHexImage(THexSource& source, TBinaryCollection& image);
