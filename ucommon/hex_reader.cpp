#include "ucommon/hex_reader.h"

#include <string>

#include "runtime/exceptions.h"
#include "ucommon/line_scanner.h"
#include "ucommon/record_fields.h"

namespace {

using record_fields::DecodeRecordFields;
using record_fields::DigitValue;
using record_fields::kInvalid;
using record_fields::RecordLength;
using record_fields::TChecksum;

constexpr char kNotARecord[] = "Invalid hex file or file corrupted";
constexpr char kBadDigit[] = "Invalid hex data, is file corrupted or invalid?";
constexpr char kTooManyBytes[] = "Invalid hex file format";

[[noreturn]] void Fail(const char* message) { throw Exception(message); }

[[noreturn]] void FailChecksum(unsigned computed) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string message = "Checksum error 0x";
  if (computed >= 16) message += kHexDigits[computed >> 4];
  message += kHexDigits[computed & 15];
  throw Exception(std::move(message));
}

// The value of the field of `width` characters at index `at`, cut off at the
// end of the line: the digits that are there count.
unsigned FieldValue(std::string_view line, std::size_t at, std::size_t width) {
  const std::string_view field =
      at < line.size() ? line.substr(at, width) : std::string_view();
  return static_cast<unsigned>(HexStrToInt(field));
}

}  // namespace

std::int64_t HexStrToInt(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    const unsigned digit = DigitValue(c);
    if (digit == kInvalid) Fail(kBadDigit);
    value = value << 4 | digit;
  }
  return static_cast<std::int64_t>(value);
}

std::size_t DecodeRecordBytes(std::string_view line, std::uint8_t* bytes) {
  if (line.empty() || line[0] != ':') Fail(kNotARecord);
  const std::size_t count = FieldValue(line, 1, 2);
  if (count == 0) return 0;
  if (count > kMaxRecordBytes) Fail(kTooManyBytes);

  if (line.size() >= RecordLength(count)) {
    TChecksum checksum;
    if (!DecodeRecordFields(line.data(), count, bytes, checksum)) {
      Fail(kBadDigit);
    }
    if (checksum.stored != checksum.computed) FailChecksum(checksum.computed);
    return count;
  }

  // The line ends inside the record. Its fields are still read in order, so
  // that a bad digit is reported as such, but a checksum that is not wholly
  // on the line never passes: a cut line must not yield bytes.
  const unsigned address = FieldValue(line, 3, 4);
  unsigned sum = static_cast<unsigned>(count) + (address >> 8) +
                 (address & 0xFF) + FieldValue(line, 7, 2);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(FieldValue(line, 9 + 2 * i, 2));
    sum += bytes[i];
  }
  FieldValue(line, 9 + 2 * count, 2);
  FailChecksum((0u - sum) & 0xFF);
}

void DecodeHexRecord(std::string_view line, TBinaryCollection& bytes) {
  bytes.Clear();
  std::uint8_t record[kMaxRecordBytes];
  bytes.Append(record, DecodeRecordBytes(line, record));
}

void LoadHexImage(THexSource& source, TBinaryCollection& image) {
  image.Clear();
  TLineScanner scanner(source);
  std::uint8_t near_limit[kMaxRecordBytes];
  while (!scanner.AtEnd()) {
    // Runs of usual records go straight into the room the image already
    // has; what breaks a run takes the record-by-record path below.
    const std::size_t spare_records = image.Spare() / kMaxRecordBytes;
    if (spare_records > 0) {
      const std::size_t records =
          scanner.TakeRunOfRecords(image.Room(0), spare_records);
      image.Commit(records * kMaxRecordBytes);
      if (records > 0) continue;
    }
    // Decoded in place: the bytes count only once the record has passed.
    // Within 16 bytes of the largest length the image cannot offer a full
    // record's room, yet a shorter record may still fit: there a record is
    // decoded aside and appended by its true size.
    const bool in_place = image.RoomLeft() >= kMaxRecordBytes;
    std::uint8_t* bytes = in_place ? image.Room(kMaxRecordBytes) : near_limit;
    std::size_t count;
    if (!scanner.TakeValidRecord(bytes, count)) {
      count = DecodeRecordBytes(scanner.ReadLine(), bytes);
    }
    if (in_place) {
      image.Commit(count);
    } else {
      image.Append(near_limit, count);
    }
  }
}
