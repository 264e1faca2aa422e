// The reader's line scanner, shared by the readers of a whole source and
// of a file in two parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "ucommon/binary_collection.h"
#include "ucommon/hex_reader.h"
#include "ucommon/record_fields.h"

// The lines of a source, read through one large buffer. Of each line only
// the first kExaminedLength characters are kept; the rest is skipped, so a
// line of any length costs the same memory.
class TLineScanner {
 public:
  explicit TLineScanner(THexSource& source)
      : FSource(source), FBuffer(new char[kChunk]) {}

  // The end of the input: no byte left, or the next one is a Ctrl-Z.
  bool AtEnd() {
    if (FPos == FEnd && !Refill()) return true;
    return FBuffer[FPos] == kCtrlZ;
  }

  // Once AtEnd holds: whether a Ctrl-Z ended the input before its end.
  bool StoppedAtCtrlZ() const { return FPos < FEnd; }

  // The usual case, decoded in place: a record whose every field is present
  // and valid, followed by a line end, all within the buffer. Returns false
  // (consuming nothing) for anything else.
  bool TakeValidRecord(std::uint8_t* bytes, std::size_t& count) {
    const char* record = FBuffer.get() + FPos;
    const std::size_t available = FEnd - FPos;
    if (available < record_fields::RecordLength(1) + 1 || record[0] != ':')
      return false;
    const unsigned high = record_fields::DigitValue(record[1]);
    const unsigned low = record_fields::DigitValue(record[2]);
    if (((high | low) & record_fields::kInvalid) != 0) return false;
    count = high << 4 | low;
    if (count == 0 || count > kMaxRecordBytes) return false;
    const std::size_t length = record_fields::RecordLength(count);
    if (available <= length || !IsLineEnd(record[length])) return false;
    record_fields::TChecksum checksum;
    if (!record_fields::DecodeRecordFields(record, count, bytes, checksum) ||
        checksum.stored != checksum.computed) {
      return false;
    }
    FPos += length;
    PassLineEnd();
    return true;
  }

  // A run of usual records of 16 data bytes, decoded in place, at most
  // `max_records`; returns how many. Consumes nothing past them.
  std::size_t TakeRunOfRecords(std::uint8_t* bytes, std::size_t max_records) {
    std::size_t used;
    const std::size_t records = record_fields::DecodeRunOfRecords(
        FBuffer.get() + FPos, FEnd - FPos, bytes, max_records, used);
    FPos += used;
    return records;
  }

  // Reads the next line and passes over its line end. The view holds the
  // line's examined part and stays valid until the next call.
  std::string_view ReadLine() {
    FLineLength = 0;
    while (!ScanToLineEnd()) {
      if (!Refill()) break;  // the last line has no line end
    }
    PassLineEnd();
    return {FLine.data(), FLineLength};
  }

 private:
  static constexpr std::size_t kChunk = 256 * 1024;
  static constexpr char kCtrlZ = 26;

  static constexpr std::array<bool, 256> kIsLineEnd = [] {
    std::array<bool, 256> table{};
    table['\n'] = table['\r'] = table[static_cast<unsigned char>(kCtrlZ)] =
        true;
    return table;
  }();

  static bool IsLineEnd(char c) {
    return kIsLineEnd[static_cast<unsigned char>(c)];
  }

  bool Refill() {
    if (FExhausted) return false;
    FPos = 0;
    FEnd = FSource.Read(FBuffer.get(), kChunk);
    FExhausted = FEnd == 0;
    return !FExhausted;
  }

  // Moves to the line end within the buffer, keeping what may be examined.
  // Returns false when the buffer ran out first.
  bool ScanToLineEnd() {
    while (FPos < FEnd && FLineLength < kExaminedLength) {
      const char c = FBuffer[FPos];
      if (IsLineEnd(c)) return true;
      FLine[FLineLength++] = c;
      ++FPos;
    }
    if (FPos == FEnd) return false;
    FPos = FindLineEnd(FPos, FEnd);
    return FPos < FEnd;
  }

  std::size_t FindLineEnd(std::size_t from, std::size_t to) const {
    const char* base = FBuffer.get();
    for (char end : {'\n', '\r', kCtrlZ}) {
      if (const void* hit = std::memchr(base + from, end, to - from)) {
        to = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      }
    }
    return to;
  }

  // LF, CR or CR LF is one line end. A Ctrl-Z stays, for AtEnd to see.
  void PassLineEnd() {
    if (FPos == FEnd) return;
    const char c = FBuffer[FPos];
    if (c == '\n') {
      ++FPos;
    } else if (c == '\r') {
      ++FPos;
      if ((FPos < FEnd || Refill()) && FBuffer[FPos] == '\n') ++FPos;
    }
  }

  THexSource& FSource;
  std::unique_ptr<char[]> FBuffer;
  std::size_t FPos = 0;
  std::size_t FEnd = 0;
  bool FExhausted = false;
  std::array<char, kExaminedLength> FLine;
  std::size_t FLineLength = 0;
};

// Appends the bytes of each record that `scanner` reads to `image`; returns
// whether a Ctrl-Z ended the input. On failure `image` keeps the bytes of
// the earlier records.
bool AppendRecords(TLineScanner& scanner, TBinaryCollection& image);
