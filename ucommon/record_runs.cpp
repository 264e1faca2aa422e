#include "ucommon/record_runs.h"

#include "ucommon/record_decoder.h"
#include "ucommon/record_layout.h"
#include "ucommon/vector_kernel.h"

namespace {

using vector_kernel::kSpan;

// Characters the run needs after a record's start: the record, its line end
// and the character after a CR, so that a CR at the end of `text` is left
// to the general path.
constexpr std::size_t kScalarNeeds = kSpan + 2;

}  // namespace

namespace record_runs {

std::size_t DecodeScalar(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used) {
  std::size_t records = 0;
  std::size_t at = 0;
  while (records < max_records && text.size() - at >= kScalarNeeds) {
    const char* record = text.data() + at;
    if (record[kCountAt] != '1' || record[kCountAt + 1] != '0' ||
        UsualLineEnd(record) == 0) {
      break;
    }
    std::size_t count = 0;
    const std::size_t length =
        DecodeValidRecord(text.substr(at), bytes + 16 * records, count);
    if (length == 0) break;
    ++records;
    at += length;
  }
  used = at;
  return records;
}

std::size_t DecodeVector(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used) {
  std::size_t records = 0;
  std::size_t at = 0;
#if QUARNEL_VECTOR_UNIT
  while (records < max_records && text.size() - at >= kScalarNeeds) {
    const char* record = text.data() + at;
    const std::size_t line_end = UsualLineEnd(record);
    if (record[0] != kStartMark || line_end == 0 ||
        !vector_kernel::DecodeRecord(record, bytes + 16 * records)) {
      break;
    }
    ++records;
    at += kSpan + line_end;
  }
#endif
  // The record that broke the run, if one did, for the plain loop to judge
  // (they agree: it stops there too).
  std::size_t tail_used = 0;
  records += DecodeScalar(text.substr(at), bytes + 16 * records,
                          max_records - records, tail_used);
  used = at + tail_used;
  return records;
}

}  // namespace record_runs

std::size_t DecodeRunOfRecords(std::string_view text, std::uint8_t* bytes,
                               std::size_t max_records, std::size_t& used) {
  if constexpr (vector_kernel::kVectorUnit) {
    return record_runs::DecodeVector(text, bytes, max_records, used);
  }
  return record_runs::DecodeScalar(text, bytes, max_records, used);
}
