// The Intel HEX reader: text lines to the bytes of their data fields.
//
// Records are appended in file order whatever their type or address; a
// record carries at most 16 data bytes. Every failure raises an Exception
// with one of the four reader messages, or the failure of the file system.
// HexStrToInt and the checks of one record are in record_decoder.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ucommon/binary_collection.h"
#include "ucommon/hex_source.h"
#include "ucommon/line_scanner.h"
#include "ucommon/record_decoder.h"

// Decodes one line (without its line end) into `bytes`, which starts empty.
// Only the first kExaminedLength characters matter. Raises on a malformed
// line and on a checksum mismatch, including a checksum field cut short.
void DecodeHexRecord(std::string_view line, TBinaryCollection& bytes);

// Reads lines ended by LF, CR or CR LF from `source` until its end or a
// Ctrl-Z (byte 26) and appends the bytes of each record to `image`, which
// starts empty. On failure `image` keeps the bytes of the earlier records.
void LoadHexImage(THexSource& source, TBinaryCollection& image);

// A record as ReadRecord took it: its line (the examined part, valid until
// the scanner moves on) and its number of data bytes.
struct TRecordRead {
  std::string_view line;
  std::size_t count;
};

// Reads the next record of `scanner`, which is not at its end, into `bytes`
// (room for kMaxRecordBytes) as the reader takes every record: a faultless
// one straight from the read buffer, any other line by line through the
// checks that give each fault its message (raised here). The loader and the
// record map read their records through this one place.
inline TRecordRead ReadRecord(TLineScanner& scanner, std::uint8_t* bytes) {
  std::size_t count = 0;
  const std::string_view ahead = scanner.Ahead();
  if (const std::size_t used = DecodeValidRecord(ahead, bytes, count)) {
    scanner.Consume(used);
    return {ahead.substr(0, RecordLength(count)), count};
  }
  const std::string_view line = scanner.ReadLine();
  return {line, DecodeRecordBytes(line, bytes)};
}
