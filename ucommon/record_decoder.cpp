#include "ucommon/record_decoder.h"

#include <cstring>
#include <string>

#include "runtime/exceptions.h"
#include "ucommon/vector_kernel.h"

namespace {

using record_decoder::DigitValue;
using record_decoder::kInvalid;

using reader_messages::kBadDigit;
using reader_messages::kNotARecord;
using reader_messages::kTooManyBytes;

[[noreturn]] void Fail(const char* message) { throw Exception(message); }

[[noreturn]] void FailChecksum(unsigned computed) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string message = reader_messages::kChecksumError;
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

struct TChecksum {
  unsigned computed;  // from the fields before the checksum
  unsigned stored;    // the checksum field's value
};

// Decodes a record whose fields all lie within `record`, from its count to
// its checksum. Returns false when any of their characters is not a hex
// digit; `bytes` and `checksum` are then meaningless.
bool DecodeCompleteRecord(const char* record, std::size_t count,
                          std::uint8_t* bytes, TChecksum& checksum) {
  unsigned invalid = 0;
  auto pair = [&](std::size_t at) {
    const unsigned high = DigitValue(record[at]);
    const unsigned low = DigitValue(record[at + 1]);
    invalid |= high | low;
    return high << 4 | low;
  };
  // Count, address high byte, address low byte, record type.
  unsigned sum =
      pair(kCountAt) + pair(kAddressAt) + pair(kAddressAt + 2) + pair(kTypeAt);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned value = pair(kDataAt + 2 * i);
    bytes[i] = static_cast<std::uint8_t>(value);
    sum += value;
  }
  checksum.computed = (0u - sum) & 0xFF;
  checksum.stored = pair(ChecksumAt(count));
  return (invalid & kInvalid) == 0;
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
  if (line.empty() || line[0] != kStartMark) Fail(kNotARecord);
  const std::size_t count = FieldValue(line, kCountAt, 2);
  if (count == 0) return 0;
  if (count > kMaxRecordBytes) Fail(kTooManyBytes);

  if (line.size() >= RecordLength(count)) {
    // The usual record is tried in vector registers first; the plain path
    // finds the fault of one that fails there.
    if (count == kMaxRecordBytes &&
        vector_kernel::DecodeUsualRecord(line.data(), bytes)) {
      return count;
    }
    TChecksum checksum;
    if (!DecodeCompleteRecord(line.data(), count, bytes, checksum)) {
      Fail(kBadDigit);
    }
    if (checksum.stored != checksum.computed) FailChecksum(checksum.computed);
    return count;
  }

  // The line ends inside the record. Its fields are still read in order, so
  // that a bad digit is reported as such, but a checksum that is not wholly
  // on the line never passes: a cut line must not yield bytes.
  const unsigned address = FieldValue(line, kAddressAt, 4);
  unsigned sum = static_cast<unsigned>(count) + (address >> 8) +
                 (address & 0xFF) + FieldValue(line, kTypeAt, 2);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(FieldValue(line, kDataAt + 2 * i, 2));
    sum += bytes[i];
  }
  FieldValue(line, ChecksumAt(count), 2);
  FailChecksum((0u - sum) & 0xFF);
}

std::size_t DecodeValidRecord(std::string_view text, std::uint8_t* bytes,
                              std::size_t& count) {
  if (text.size() < RecordLength(1) + 1 || text[0] != kStartMark) return 0;
  const unsigned high = DigitValue(text[kCountAt]);
  const unsigned low = DigitValue(text[kCountAt + 1]);
  if (((high | low) & kInvalid) != 0) return 0;
  count = high << 4 | low;
  if (count == 0 || count > kMaxRecordBytes) return 0;
  const std::size_t length = RecordLength(count);
  if (text.size() <= length) return 0;
  std::size_t used = length;
  switch (text[length]) {
    case '\n':
      ++used;
      break;
    case '\r':
      // Whether an LF follows must be seen here.
      if (text.size() < length + 2) return 0;
      used += text[length + 1] == '\n' ? 2 : 1;
      break;
    case kCtrlZ:
      break;
    default:
      return 0;
  }
  TChecksum checksum;
  if (!DecodeCompleteRecord(text.data(), count, bytes, checksum) ||
      checksum.stored != checksum.computed) {
    return 0;
  }
  return used;
}
