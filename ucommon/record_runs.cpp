/*
 * Holds the plain run loop and the baseline vector one, and the entry point that hands a run to
 * whichever decoder ActiveRunDecoder keeps for the process. Both loops stop before the first
 * record they refuse, leaving `used` at its start.
 */
#include "ucommon/record_runs.h"

#include "ucommon/record_decoder.h"
#include "ucommon/record_layout.h"
#include "ucommon/record_run_loop.h"
#include "ucommon/run_decoders.h"
#include "ucommon/vector_kernel.h"

namespace record_runs {

std::size_t DecodeScalar(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used) {
  std::size_t records = 0;
  std::size_t at = 0;
  while (records < max_records && text.size() - at >= kRunNeeds) {
    const char* record = text.data() + at;
    // A count of "10" is hexadecimal for 16, which fixes where UsualLineEnd looks and the 16-byte
    // stride in `bytes`; a record of any other size ends the run before either is relied on.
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

#if QUARNEL_VECTOR_UNIT

namespace {

struct TVectorRecord {
  [[gnu::always_inline]] static bool Decode(const char* record,
                                            std::uint8_t* bytes) {
    return vector_kernel::DecodeRecord(record, bytes);
  }
};

}  // namespace

std::size_t DecodeVector(std::string_view text, std::uint8_t* bytes,
                         std::size_t max_records, std::size_t& used) {
  return RunOf<TVectorRecord>(text, bytes, max_records, used);
}

#endif

}  // namespace record_runs

std::size_t DecodeRunOfRecords(std::string_view text, std::uint8_t* bytes,
                               std::size_t max_records, std::size_t& used) {
  return ActiveRunDecoder().decode(text, bytes, max_records, used);
}
