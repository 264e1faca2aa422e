// The loop of every vector run decoder, written once: a record at a time
// while each is a faultless usual record with its line end. The record
// that breaks the run is the reader's to judge; the plain loop stops there
// too, and the tests hold every kernel to it, so that a kernel that
// refused a good record would show as a shorter run. A kernel is a type with
// `static bool Decode(const char* record, std::uint8_t* bytes)`, true when
// the record at its start mark decodes; the loop checks the start mark and
// the line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ucommon/record_layout.h"
#include "ucommon/record_runs.h"
#include "ucommon/vector_kernel.h"

namespace record_runs {

using vector_kernel::kSpan;

// Characters the run needs after a record's start: the record, its line end
// and the character after a CR, so that a CR at the end of `text` is left
// to the general path.
inline constexpr std::size_t kRunNeeds = kSpan + 2;

// Inlined into each caller, so that it is compiled for the caller's
// instruction set with the kernel.
template <typename TKernel>
[[gnu::always_inline]] inline std::size_t RunOf(std::string_view text,
                                                std::uint8_t* bytes,
                                                std::size_t max_records,
                                                std::size_t& used) {
  std::size_t records = 0;
  std::size_t at = 0;
  while (records < max_records && text.size() - at >= kRunNeeds) {
    const char* record = text.data() + at;
    const std::size_t line_end = UsualLineEnd(record);
    if (record[0] != kStartMark || line_end == 0 ||
        !TKernel::Decode(record, bytes + kMaxRecordBytes * records)) {
      break;
    }
    ++records;
    at += kSpan + line_end;
  }
  used = at;
  return records;
}

}  // namespace record_runs
