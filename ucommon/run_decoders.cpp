/*
 * Holds the table of run decoders and picks one: ChooseRunDecoder walks it in order with a forced
 * name or a set of instruction bits, and ActiveRunDecoder supplies both from the environment and
 * the processor, then keeps the result.
 */
#include "ucommon/run_decoders.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "runtime/exceptions.h"
#include "runtime/processor.h"
#include "ucommon/record_runs.h"
#include "ucommon/vector_kernel.h"

namespace {

using processor::kAvx2;
using processor::kAvx512;
using processor::kAvx512Vbmi;

constexpr TRunDecoder kDecoders[] = {
#if defined(__x86_64__)
    {"avx512vbmi", kAvx512 | kAvx512Vbmi, record_runs::DecodeAvx512Vbmi},
    {"avx512", kAvx512, record_runs::DecodeAvx512},
    {"avx2", kAvx2, record_runs::DecodeAvx2},
#endif
#if QUARNEL_VECTOR_UNIT
    {vector_kernel::kVectorUnitName, vector_kernel::kVectorUnitNeeds,
     record_runs::DecodeVector},
#endif
    {"plain", 0, record_runs::DecodeScalar},
};

// "avx512, avx2, sse2, plain": the names of the decoders `sets` allow.
std::string Names(unsigned sets) {
  std::string names;
  for (const TRunDecoder& decoder : kDecoders) {
    if (!RunsOn(decoder, sets)) continue;
    if (!names.empty()) names += ", ";
    names += decoder.name;
  }
  return names;
}

}  // namespace

std::span<const TRunDecoder> RunDecoders() { return kDecoders; }

const TRunDecoder& ChooseRunDecoder(std::string_view forced, unsigned sets) {
  using namespace decoder_messages;
  const auto refused = [&](const char* why, unsigned names) {
    return Exception(kForcedDecoderVariable + (kNames + std::string(forced)) +
                     why + Names(names));
  };
  for (const TRunDecoder& decoder : kDecoders) {
    // Unforced, the first row whose needs are met wins: with only kAvx2 in `sets`, the AVX-512
    // rows are passed over. The plain row needs 0, so only an unknown name reaches the throw
    // below.
    if (forced.empty() ? RunsOn(decoder, sets) : decoder.name == forced) {
      if (!RunsOn(decoder, sets)) throw refused(kCannotRun, sets);
      return decoder;
    }
  }
  // All bits set, so that Names lists every row, whatever the processor runs.
  throw refused(kNoneOf, ~0u);
}

const TRunDecoder& ActiveRunDecoder() {
  // A throw leaves the static uninitialized, so the next call chooses again; the kept reference
  // stays good because the table has static storage.
  static const TRunDecoder& active = []() -> const TRunDecoder& {
    const char* forced = std::getenv(kForcedDecoderVariable);
    return ChooseRunDecoder(forced == nullptr ? "" : forced,
                            processor::InstructionSets(processor::Ask()));
  }();
  return active;
}
