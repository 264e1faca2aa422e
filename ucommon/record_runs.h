// Runs of the usual record (16 data bytes), decoded straight from the read
// buffer: the reader's fast path. A record that breaks a run is left to the
// record-by-record path, which has the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ucommon/record_layout.h"

// The run of records at the start of `text` that have 16 data bytes, every
// field valid, the right checksum and a line end (LF, CR LF or a lone CR),
// decoded into `bytes`, 16 per record, at most `max_records` of them. A
// record counts only if two more characters follow it within `text`.
// Returns the number of records; `used` is set to the characters they span,
// line ends included.
std::size_t DecodeRunOfRecords(std::string_view text, std::uint8_t* bytes,
                               std::size_t max_records, std::size_t& used);

// The length of the line end after the usual record at `record` (LF, CR LF
// or a lone CR), or 0 when none (or a Ctrl-Z, which ends the input) stands
// there. The character after a CR must be there to read.
inline std::size_t UsualLineEnd(const char* record) {
  constexpr std::size_t kEnd = RecordLength(kMaxRecordBytes);
  if (record[kEnd] == '\n') return 1;
  if (record[kEnd] == '\r') return record[kEnd + 1] == '\n' ? 2 : 1;
  return 0;
}

namespace record_runs {

// The plain loop, a record and a pair of digits at a time: the reference
// the vector path must agree with, byte for byte and record for record.
std::size_t DecodeScalar(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used);

// A whole record at a time in vector registers, where the build has a
// vector unit (vector_kernel::kVectorUnit): SSE2 on x86-64, NEON on arm64,
// WebAssembly's SIMD in the page.
std::size_t DecodeVector(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used);

// A whole record in two 32-byte registers (x86-64 with AVX2 only).
std::size_t DecodeAvx2(std::string_view text, std::uint8_t* bytes,
                       std::size_t max_records, std::size_t& used);

// A whole record in one 64-byte register (x86-64 with AVX-512BW only).
std::size_t DecodeAvx512(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used);
// The same, its digits looked up by VBMI's byte permute.
std::size_t DecodeAvx512Vbmi(std::string_view text, std::uint8_t* bytes,
                             std::size_t max_records, std::size_t& used);

}  // namespace record_runs
