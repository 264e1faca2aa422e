// Runs of the usual record (16 data bytes), decoded straight from the read
// buffer: the reader's fast path. A record that breaks a run is left to the
// record-by-record path, which has the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The run of records at the start of `text` that have 16 data bytes, every
// field valid, the right checksum and a line end (LF, CR LF or a lone CR),
// decoded into `bytes`, 16 per record, at most `max_records` of them. A
// record counts only if two more characters follow it within `text`.
// Returns the number of records; `used` is set to the characters they span,
// line ends included.
std::size_t DecodeRunOfRecords(std::string_view text, std::uint8_t* bytes,
                               std::size_t max_records, std::size_t& used);

namespace record_runs {

// Whether this build decodes runs with the processor's vector unit (SSE2,
// NEON or WebAssembly's SIMD). Elsewhere the plain loop does it all.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
#define QUARNEL_VECTOR_RUNS 1
#else
#define QUARNEL_VECTOR_RUNS 0
#endif
inline constexpr bool kVector = QUARNEL_VECTOR_RUNS;

// The plain loop, a record and a pair of digits at a time: the reference
// the vector path must agree with, byte for byte and record for record.
std::size_t DecodeScalar(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used);

// A whole record at a time in vector registers; the same as DecodeScalar
// where kVector is false.
std::size_t DecodeVector(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used);

// The record of RecordLength(16) characters at `record`, start mark first,
// decoded
// into 16 bytes in vector registers when it is a faultless record of 16
// data bytes (its line end is not looked at). False for any other, and
// always where kVector is false: the caller's plain path decides then.
bool DecodeUsualRecord(const char* record, std::uint8_t* bytes);

}  // namespace record_runs
