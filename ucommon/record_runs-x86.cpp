// The run decoder's wide kernels for x86-64, each compiled for its own
// instruction set by a target attribute, so that nothing else in the
// program is: a processor that lacks one never runs its code, as the
// choice of decoder (run_decoders.h) asks the processor first. The loop
// around a record is record_runs::RunOf's, shared with the baseline.
#include "ucommon/record_runs.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "ucommon/record_layout.h"
#include "ucommon/record_run_loop.h"

namespace {

// A record's 42 digits, from the one after the start mark: count, address,
// type, 16 data bytes and checksum.
using record_runs::kSpan;
constexpr std::size_t kDigits = kSpan - kCountAt;
static_assert(kDigits == 42);

// The weights of a pair of digit values in one multiply-add of unsigned
// bytes: 16 for the first digit (the low byte of each 16-bit lane), 1 for
// the second.
constexpr short kPairWeights = 16 | (1 << 8);

// Whether a record's bytes are faultless: `sums` holds two 64-bit sums of
// its 21 bytes, which must add up to 0 (mod 256), and `head` starts with its
// count, which must be 16.
[[gnu::target("avx2")]] bool Faultless(__m128i sums, __m128i head) {
  const unsigned total = static_cast<unsigned>(_mm_cvtsi128_si32(sums) +
                                               _mm_extract_epi16(sums, 4));
  const unsigned count = static_cast<unsigned>(_mm_cvtsi128_si32(head) & 0xFF);
  return (total & 0xFF) == 0 && count == kMaxRecordBytes;
}

// A record of 16 data bytes in one 64-byte register: its digits loaded
// under a mask (nothing past the checksum is touched), checked and paired
// at once; the 21 bytes summed by one sum of absolute differences.
struct TAvx512Record {
  static constexpr __mmask64 kDigitLanes = (__mmask64{1} << kDigits) - 1;

  [[gnu::target("avx512f,avx512bw,avx512vl")]] static __m512i Digits(
      const char* record) {
    return _mm512_maskz_loadu_epi8(kDigitLanes, record + kCountAt);
  }

  // The record's bytes from its digits' values, when `valid` (each digit
  // is one) holds; false otherwise.
  [[gnu::target("avx512f,avx512bw,avx512vl")]] static bool Finish(
      __m512i values, bool valid, std::uint8_t* bytes) {
    const __m512i pairs =
        _mm512_maddubs_epi16(values, _mm512_set1_epi16(kPairWeights));
    // Bytes 0-20: count, address, type, data, checksum; the rest 0.
    const __m256i record_bytes =
        _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, pairs);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes),
                     _mm256_castsi256_si128(
                         _mm256_alignr_epi32(record_bytes, record_bytes, 1)));
    const __m256i sums = _mm256_sad_epu8(record_bytes, _mm256_setzero_si256());
    return valid && Faultless(_mm_add_epi64(_mm256_castsi256_si128(sums),
                                            _mm256_extracti128_si256(sums, 1)),
                              _mm256_castsi256_si128(record_bytes));
  }

  [[gnu::target("avx512f,avx512bw,avx512vl")]] static bool Decode(
      const char* record, std::uint8_t* bytes) {
    const __m512i c = Digits(record);
    const __mmask64 digit = _mm512_cmplt_epu8_mask(
        _mm512_sub_epi8(c, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
    const __mmask64 letter = _mm512_cmplt_epu8_mask(
        _mm512_sub_epi8(_mm512_or_si512(c, _mm512_set1_epi8(0x20)),
                        _mm512_set1_epi8('a')),
        _mm512_set1_epi8(6));
    const __m512i low = _mm512_and_si512(c, _mm512_set1_epi8(0x0F));
    const __m512i values =
        _mm512_mask_add_epi8(low, letter, low, _mm512_set1_epi8(9));
    return Finish(values, ((digit | letter) & kDigitLanes) == kDigitLanes,
                  bytes);
  }
};

// The same with VBMI's byte permute: each character's value looked up by
// its low seven bits in a table of 128, 0x80 where it is no digit.
struct TAvx512VbmiRecord {
  [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")]] static bool Decode(
      const char* record, std::uint8_t* bytes) {
    static constexpr auto kTable = [] {
      struct {
        alignas(64) char values[128];
      } table{};
      for (char& value : table.values) value = '\x80';
      for (int i = 0; i < 10; ++i) table.values['0' + i] = static_cast<char>(i);
      for (int i = 0; i < 6; ++i) {
        table.values['A' + i] = static_cast<char>(10 + i);
        table.values['a' + i] = static_cast<char>(10 + i);
      }
      return table;
    }();
    const __m512i c = TAvx512Record::Digits(record);
    // Lanes past the digits are 0, as they are for the sum.
    const __m512i values = _mm512_maskz_permutex2var_epi8(
        TAvx512Record::kDigitLanes, _mm512_load_si512(kTable.values), c,
        _mm512_load_si512(kTable.values + 64));
    const __mmask64 bad = _mm512_test_epi8_mask(_mm512_or_si512(values, c),
                                                _mm512_set1_epi8('\x80'));
    return TAvx512Record::Finish(
        values, (bad & TAvx512Record::kDigitLanes) == 0, bytes);
  }
};

// A record of 16 data bytes in two 32-byte registers: digits 0-31 (bytes
// 0-15) and 10-41 (bytes 5-20), both within the record.
struct TAvx2Record {
  [[gnu::target("avx2")]] static __m256i Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }

  // Lanes of `x` at most `limit`, unsigned: where the minimum is `x`.
  [[gnu::target("avx2")]] static __m256i AtMost(__m256i x, char limit) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(limit)), x);
  }

  [[gnu::target("avx2")]] static __m256i DigitValues(__m256i c, __m256i& bad) {
    const __m256i digit = AtMost(_mm256_sub_epi8(c, _mm256_set1_epi8('0')), 9);
    const __m256i letter =
        AtMost(_mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)),
                               _mm256_set1_epi8('a')),
               5);
    bad =
        _mm256_or_si256(bad, _mm256_andnot_si256(_mm256_or_si256(digit, letter),
                                                 _mm256_set1_epi8(-1)));
    return _mm256_add_epi8(_mm256_and_si256(c, _mm256_set1_epi8(0x0F)),
                           _mm256_and_si256(letter, _mm256_set1_epi8(9)));
  }

  [[gnu::target("avx2")]] static bool Decode(const char* record,
                                             std::uint8_t* bytes) {
    __m256i bad = _mm256_setzero_si256();
    const __m256i weights = _mm256_set1_epi16(kPairWeights);
    const __m256i head = _mm256_maddubs_epi16(
        DigitValues(Load(record + kCountAt), bad), weights);
    const __m256i tail = _mm256_maddubs_epi16(
        DigitValues(Load(record + kSpan - 32), bad), weights);
    // Quadwords of bytes 0-7, 5-12, 8-15, 13-20, put in the order 0-7,
    // 8-15 | 5-12, 13-20.
    const __m256i both =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(head, tail), 0xD8);
    const __m128i first = _mm256_castsi256_si128(both);      // bytes 0-15
    const __m128i last = _mm256_extracti128_si256(both, 1);  // bytes 5-20
    // Data: bytes 4-15 of the first, then 16-19 (the last's 11-14).
    const __m128i data =
        _mm_blend_epi32(_mm_srli_si128(first, 4), _mm_slli_si128(last, 1), 0x8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), data);
    // Bytes 16-20 counted once: the last's first 11 lanes are masked off.
    const __m128i rest = _mm_srli_si128(last, 11);
    const __m128i sums = _mm_add_epi64(_mm_sad_epu8(first, _mm_setzero_si128()),
                                       _mm_sad_epu8(rest, _mm_setzero_si128()));
    return _mm256_testz_si256(bad, bad) && Faultless(sums, first);
  }
};

}  // namespace

namespace record_runs {

[[gnu::target("avx2"), gnu::flatten]] std::size_t DecodeAvx2(
    std::string_view text, std::uint8_t* bytes, std::size_t max_records,
    std::size_t& used) {
  return RunOf<TAvx2Record>(text, bytes, max_records, used);
}

[[gnu::target("avx512f,avx512bw,avx512vl"), gnu::flatten]] std::size_t
DecodeAvx512(std::string_view text, std::uint8_t* bytes,
             std::size_t max_records, std::size_t& used) {
  return RunOf<TAvx512Record>(text, bytes, max_records, used);
}

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi"),
  gnu::flatten]] std::size_t
DecodeAvx512Vbmi(std::string_view text, std::uint8_t* bytes,
                 std::size_t max_records, std::size_t& used) {
  return RunOf<TAvx512VbmiRecord>(text, bytes, max_records, used);
}

}  // namespace record_runs

#endif
