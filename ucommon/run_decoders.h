// The run decoders this build has, and the one this process takes: the
// best the processor can run, or the one the environment variable
// QUARNEL_DECODER names (a diagnostic, for the tests and the benchmarks).
// Every decoder gives the same records, bytes and characters used as the
// plain loop, which runs anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The environment variable that forces a decoder by its name.
inline constexpr char kForcedDecoderVariable[] = "QUARNEL_DECODER";

// A forced decoder refused: QUARNEL_DECODER names "avx9", then one of these,
// then the names of the decoders there are (kNoneOf), or of those this
// processor runs (kCannotRun), best first.
namespace decoder_messages {
inline constexpr char kNames[] = " names \"";
inline constexpr char kNoneOf[] = "\", which is none of ";
inline constexpr char kCannotRun[] =
    "\", which this processor cannot run; it runs ";
}  // namespace decoder_messages

struct TRunDecoder {
  std::string_view name;  // as QUARNEL_DECODER names it
  unsigned needs;         // processor::TInstructionSet bits
  std::size_t (*decode)(std::string_view text, std::uint8_t* bytes,
                        std::size_t max_records, std::size_t& used);
};

// This build's decoders, best first; the plain loop, which needs nothing,
// is the last.
std::span<const TRunDecoder> RunDecoders();

// Whether the instruction sets `sets` have all that `decoder` needs.
inline bool RunsOn(const TRunDecoder& decoder, unsigned sets) {
  return (decoder.needs & ~sets) == 0;
}

// The decoder named `forced`, or where it is empty the first one the
// instruction sets `sets` allow. Raises an Exception naming the decoders
// when `forced` names none of them, or one that needs what `sets` lack.
const TRunDecoder& ChooseRunDecoder(std::string_view forced, unsigned sets);

// This process's decoder, chosen at the first call from QUARNEL_DECODER and
// the processor's answer, then kept. Raises as ChooseRunDecoder does, at
// every call, while QUARNEL_DECODER names no decoder this processor runs.
const TRunDecoder& ActiveRunDecoder();
