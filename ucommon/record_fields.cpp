#include "ucommon/record_fields.h"

#include <bit>
#include <cstring>

namespace record_fields {

namespace {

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
  unsigned sum = pair(1) + pair(3) + pair(5) + pair(7);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned value = pair(9 + 2 * i);
    bytes[i] = static_cast<std::uint8_t>(value);
    sum += value;
  }
  checksum.computed = (0u - sum) & 0xFF;
  checksum.stored = pair(9 + 2 * count);
  return (invalid & kInvalid) == 0;
}

// The same for the usual record of 16 data bytes, sixteen characters at a
// time: characters 1-16 hold the count, address and type, 9-24 and 25-40
// the data; the checksum pair is read alone.
namespace sixteen {

using TChars = std::uint8_t __attribute__((vector_size(16)));
using TLanes = std::uint16_t __attribute__((vector_size(16)));

// The values of the eight digit pairs of `text` into `pairs`, one per
// 16-bit lane, in text order; characters that are not hex digits are marked
// in `bad`.
// The lanes are those of a little-endian machine.
[[gnu::always_inline]] inline void DecodePairs(const char* text, TLanes& pairs,
                                               TChars& bad) {
  TChars c;
  std::memcpy(&c, text, sizeof c);
  bad |= ~reinterpret_cast<TChars>(((c - '0') < 10) | (((c | 0x20) - 'a') < 6));
  // A letter has bit 6 set: its value is its low four bits plus 9.
  const TChars nibbles = (c & 0x0F) + ((c >> 6) & 1) * 9;
  const TLanes lanes = reinterpret_cast<TLanes>(nibbles);
  pairs = ((lanes << 4) | (lanes >> 8)) & 0xFF;
}

[[gnu::always_inline]] inline bool Decode(const char* record,
                                          std::uint8_t* bytes,
                                          TChecksum& checksum) {
  TChars bad = {};
  TLanes head, low, high;
  DecodePairs(record + 1, head, bad);
  DecodePairs(record + 9, low, bad);
  DecodePairs(record + 25, high, bad);
  const TChars data = __builtin_shufflevector(
      reinterpret_cast<TChars>(low), reinterpret_cast<TChars>(high), 0, 2, 4, 6,
      8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  std::memcpy(bytes, &data, sizeof data);

  // Lane sums stay below 4 * 3 * 255, so they never spill into each other.
  const TLanes header_lanes = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0};
  const TLanes sums = low + high + (head & header_lanes);
  std::uint64_t halves[2];
  std::memcpy(halves, &sums, sizeof halves);
  const std::uint64_t four = halves[0] + halves[1];
  const auto sum = static_cast<unsigned>((four * 0x0001000100010001ull) >> 48);

  const unsigned stored_high = DigitValue(record[41]);
  const unsigned stored_low = DigitValue(record[42]);
  checksum.computed = (0u - sum) & 0xFF;
  checksum.stored = stored_high << 4 | stored_low;
  std::memcpy(halves, &bad, sizeof halves);
  return ((halves[0] | halves[1]) == 0) &&
         ((stored_high | stored_low) & kInvalid) == 0;
}

}  // namespace sixteen

}  // namespace

std::size_t DecodeRunOfRecords(const char* text, std::size_t size,
                               std::uint8_t* bytes, std::size_t max_records,
                               std::size_t& used) {
  constexpr std::size_t kSpan = RecordLength(16);
  std::size_t records = 0;
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The record, its line end and the character after a CR: all must be
    // here, so that a CR at the buffer's end is left to the general path.
    while (records < max_records && size - at >= kSpan + 2) {
      const char* record = text + at;
      if (record[0] != ':' || record[1] != '1' || record[2] != '0') break;
      std::size_t length = kSpan;
      if (record[kSpan] == '\n') {
        length += 1;
      } else if (record[kSpan] == '\r') {
        length += record[kSpan + 1] == '\n' ? 2 : 1;
      } else {
        break;
      }
      TChecksum checksum;
      if (!sixteen::Decode(record, bytes + 16 * records, checksum) ||
          checksum.stored != checksum.computed) {
        break;
      }
      ++records;
      at += length;
    }
  }
  used = at;
  return records;
}

bool DecodeRecordFields(const char* record, std::size_t count,
                        std::uint8_t* bytes, TChecksum& checksum) {
  if (std::endian::native == std::endian::little && count == 16) {
    return sixteen::Decode(record, bytes, checksum);
  }
  return DecodeCompleteRecord(record, count, bytes, checksum);
}

}  // namespace record_fields
