// The vector unit's primitives (loads, lane shifts, hex digit values, digit
// pairs) and the kernel built on them, a usual record (16 data bytes)
// decoded whole in vector registers: the bottom of the reader's fast paths
// and of the characters' writer, and the line search's byte vector.
// Written once with GCC's vector extensions, they compile to SSE2 on
// x86-64, NEON on arm64 and WebAssembly SIMD in the page. Where no vector
// unit is, only the flag, the byte-vector type and its load exist: the
// compiler lowers the line search to plain operations, and the other
// callers take their plain loops.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/processor.h"
#include "ucommon/record_layout.h"

#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
#define QUARNEL_VECTOR_UNIT 1
#else
#define QUARNEL_VECTOR_UNIT 0
#endif

namespace vector_kernel {

// Whether this build has the vector unit (and the kernel below).
inline constexpr bool kVectorUnit = QUARNEL_VECTOR_UNIT;

// The vector unit's name, as the run decoders are named, and the
// instruction sets (processor.h) it needs: every x86-64 has SSE2, but a
// faked answer may say otherwise.
#if defined(__SSE2__)
inline constexpr std::string_view kVectorUnitName = "sse2";
inline constexpr unsigned kVectorUnitNeeds = processor::kSse2;
#elif defined(__ARM_NEON)
inline constexpr std::string_view kVectorUnitName = "neon";
inline constexpr unsigned kVectorUnitNeeds = 0;
#elif defined(__wasm_simd128__)
inline constexpr std::string_view kVectorUnitName = "simd128";
inline constexpr unsigned kVectorUnitNeeds = 0;
#endif

// Sixteen bytes in one vector register (the compiler lowers their
// operations to plain ones where no vector unit is).
using TBytes = std::uint8_t __attribute__((vector_size(16)));

// Sixteen characters from anywhere: a memcpy, which every compiler makes one
// unaligned load (the type's own alignment would be 16).
[[gnu::always_inline]] inline TBytes Load(const char* at) {
  TBytes chars;
  std::memcpy(&chars, at, sizeof chars);
  return chars;
}

// The characters of a usual record, start mark and checksum included.
inline constexpr std::size_t kSpan = RecordLength(kMaxRecordBytes);

#if QUARNEL_VECTOR_UNIT

static_assert(std::endian::native == std::endian::little);

// Three loads cover a record's digits and nothing beyond them: characters
// 1-16 (count, address, type and data bytes 0-3), 17-32 (data bytes 4-11)
// and the last sixteen, 27-42 (data bytes 9-15 and the checksum).
inline constexpr std::size_t kFirstAt = kCountAt;
inline constexpr std::size_t kSecondAt = kFirstAt + 16;
inline constexpr std::size_t kThirdAt = kSpan - 16;
static_assert(kSecondAt + 16 == ChecksumAt(12) && kThirdAt == ChecksumAt(9));

// The values of 16 hex digits (either case); a lane of `bad` is set where
// its character is not a digit.
[[gnu::always_inline]] inline TBytes DigitValues(TBytes c, TBytes& bad) {
  const auto digit = reinterpret_cast<TBytes>(c - '0' < 10);
  const auto letter = reinterpret_cast<TBytes>((c | 0x20) - 'a' < 6);
  bad |= ~(digit | letter);
  return (c & 0x0F) + (letter & 9);
}

// The lanes of `v` moved `n` lanes towards lane 0 (down) or away from it
// (up), zeros shifted in: one instruction on every vector unit.
template <int n>
[[gnu::always_inline]] inline TBytes ShiftDown(TBytes v) {
  return [&]<int... i>(std::integer_sequence<int, i...>) {
    return __builtin_shufflevector(v, TBytes{}, (i + n)...);
  }
  (std::make_integer_sequence<int, 16>());
}
template <int n>
[[gnu::always_inline]] inline TBytes ShiftUp(TBytes v) {
  return [&]<int... i>(std::integer_sequence<int, i...>) {
    return __builtin_shufflevector(TBytes{}, v, (i + 16 - n)...);
  }
  (std::make_integer_sequence<int, 16>());
}

// The bytes of the digit pairs of 32 digit values, in text order. Each
// pair is one 16-bit lane, its first digit in the low byte (the vector
// units named above are all little-endian).
[[gnu::always_inline]] inline TBytes PairValues(TBytes first, TBytes second) {
  using TLanes = std::uint16_t __attribute__((vector_size(16)));
  const auto pairs = [](TBytes digits) {
    const auto lanes = reinterpret_cast<TLanes>(digits);
    return reinterpret_cast<TBytes>(((lanes << 4) | (lanes >> 8)) & 0xFF);
  };
  return __builtin_shufflevector(pairs(first), pairs(second), 0, 2, 4, 6, 8, 10,
                                 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// Decodes the record at `record` into 16 bytes when it is a faultless
// record of 16 data bytes; returns false, and leaves `bytes` undefined,
// otherwise. The start mark and the line end are not looked at.
[[gnu::always_inline]] inline bool DecodeRecord(const char* record,
                                                std::uint8_t* bytes) {
  TBytes bad = {};
  const TBytes first = DigitValues(Load(record + kFirstAt), bad);
  const TBytes second = DigitValues(Load(record + kSecondAt), bad);
  const TBytes third = DigitValues(Load(record + kThirdAt), bad);

  // Count, address, type and data bytes 0-11; data bytes 9-15 and the
  // checksum (lanes 0-7).
  const TBytes head = PairValues(first, second);
  const TBytes tail = PairValues(third, third);
  // Data bytes 9-11 stand in both; OR-ing equal bytes keeps them.
  const TBytes data = ShiftDown<4>(head) | ShiftUp<9>(tail);
  std::memcpy(bytes, &data, sizeof data);

  // Every byte of a record, its checksum included, adds up to 0 (mod 256):
  // byte lanes wrap just so. Lane 0 gathers the sum.
  TBytes sum = head + ShiftDown<11>(ShiftUp<8>(tail));  // tail lanes 3-7
  sum += ShiftDown<8>(sum);
  sum += ShiftDown<4>(sum);
  sum += ShiftDown<2>(sum);
  sum += ShiftDown<1>(sum);
  // Lane 0: the checksum's sum and the count, which must be 16.
  const TBytes first_lane = {0xFF};
  const TBytes count = {kMaxRecordBytes};
  const TBytes fault = bad | ((sum | (head ^ count)) & first_lane);
  std::uint64_t halves[2];
  std::memcpy(halves, &fault, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

#endif

// The record of RecordLength(16) characters at `record`, start mark first,
// decoded into 16 bytes in vector registers when it is a faultless record
// of 16 data bytes (its line end is not looked at). False for any other,
// and always where kVectorUnit is false: the caller's plain path decides
// then.
inline bool DecodeUsualRecord(const char* record, std::uint8_t* bytes) {
#if QUARNEL_VECTOR_UNIT
  return record[0] == kStartMark && DecodeRecord(record, bytes);
#else
  (void)record;
  (void)bytes;
  return false;
#endif
}

}  // namespace vector_kernel
