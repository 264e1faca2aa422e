// The choice of run decoder: the instruction sets read from the processor's
// answer (faked here, so that a processor without a set is never asked to
// run it), the best decoder those sets allow, and a forced one refused
// with a message naming what there is.
#include "ucommon/run_decoders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/processor.h"

namespace {

using processor::kAvx2;
using processor::kAvx512;
using processor::kAvx512Vbmi;
using processor::kSse2;

constexpr std::uint32_t kSse2Bit = 1u << 26;                   // cpuid 1 edx
// Bits 27 and 28 together: the system's leave to use xgetbv, and AVX itself. The cases below also
// give each bit alone, and either one alone leaves only SSE2.
constexpr std::uint32_t kOsxsaveAvx = 3u << 27;                // cpuid 1 ecx
constexpr std::uint32_t kAvx2Bit = 1u << 5;                    // cpuid 7 ebx
// Bits 16, 30 and 31. One set stands for all three, so the cases that clear one of them
// (0x40010000, 0x80010000, 0xC0000000) must lose kAvx512 altogether.
constexpr std::uint32_t kAvx512Bits = 0xC0010000;              // F, BW, VL
constexpr std::uint32_t kVbmiBit = 1u << 1;                    // cpuid 7 ecx
// 0x7 is the x87, SSE and AVX state (bits 0 to 2); 0xE7 adds bits 5 to 7, the mask registers, the
// upper halves of the first 16 wide registers and the upper 16 registers.
constexpr std::uint64_t kAvxState = 0x7, kAvx512State = 0xE7;  // XCR0

// A processor with SSE2 and all else as given.
processor::TAnswer Answer(std::uint32_t max_leaf, std::uint32_t leaf1_ecx,
                          std::uint32_t leaf7_ebx, std::uint32_t leaf7_ecx,
                          std::uint64_t xcr0) {
  // SSE2 is set whatever the arguments, so a case without it has to build its TAnswer directly, as
  // "no SSE2" does.
  return {.max_leaf = max_leaf,
          .leaf1_ecx = leaf1_ecx,
          .leaf1_edx = kSse2Bit,
          .leaf7_ebx = leaf7_ebx,
          .leaf7_ecx = leaf7_ecx,
          .xcr0 = xcr0};
}

struct TAnswerCase {
  const char* what;
  processor::TAnswer answer;
  // The exact mask expected: the test compares for equality, so a set too many fails just as a
  // missing one does.
  unsigned sets;
};

// Each set is a bit of its own: a decoder that needs one never runs on
// another's account.
TEST(RunDecoders, EverySetIsABitOfItsOwn) {
  // Collects the bits seen so far. Each set is tested against it before being added; a set that
  // shared a bit with an earlier one would give a non-zero `all & set`.
  unsigned all = 0;
  for (const unsigned set : {kSse2, kAvx2, kAvx512, kAvx512Vbmi}) {
    EXPECT_EQ(std::popcount(set), 1) << set;
    EXPECT_EQ(all & set, 0u) << set;
    all |= set;
  }
}

TEST(RunDecoders, InstructionSetsComeFromTheProcessorAndTheSystem) {
  constexpr std::uint32_t kWide = kAvx2Bit | kAvx512Bits;
  constexpr unsigned kAvx512Sets = kSse2 | kAvx2 | kAvx512;
  // Bits that look right must still be ignored when something they rest on is missing. With
  // max_leaf 6 the AVX2 bit of leaf 7 is present but does not count, which leaves kSse2. With XCR0
  // 0x67 bit 7 is clear, so both AVX-512 sets go, while bits 1 and 2 still allow AVX2. The last
  // case shows that kAvx512 does not depend on the AVX2 bit.
  const TAnswerCase kCases[] = {
      {"nothing asked", {}, 0},
      {"SSE2 alone", Answer(1, 0, 0, 0, 0), kSse2},
      {"leaf 1 not offered", Answer(0, kOsxsaveAvx, 0, 0, 0), 0},
      {"AVX2", Answer(7, kOsxsaveAvx, kAvx2Bit, 0, kAvxState), kSse2 | kAvx2},
      {"AVX2, leaf 7 not offered",
       Answer(6, kOsxsaveAvx, kAvx2Bit, 0, kAvxState), kSse2},
      {"AVX2 without xgetbv", Answer(7, 1u << 28, kAvx2Bit, 0, kAvxState),
       kSse2},
      {"AVX2 without AVX", Answer(7, 1u << 27, kAvx2Bit, 0, kAvxState), kSse2},
      {"AVX2, the system saving no AVX state",
       Answer(7, kOsxsaveAvx, kAvx2Bit, 0, 0x3), kSse2},
      {"AVX-512", Answer(7, kOsxsaveAvx, kWide, 0, kAvx512State), kAvx512Sets},
      {"AVX-512 with VBMI",
       Answer(7, kOsxsaveAvx, kWide, kVbmiBit, kAvx512State),
       kAvx512Sets | kAvx512Vbmi},
      {"VBMI, the system saving no wide registers",
       Answer(7, kOsxsaveAvx, kWide, kVbmiBit, kAvxState), kSse2 | kAvx2},
      {"AVX-512, the upper 16 registers not saved",
       Answer(7, kOsxsaveAvx, kWide, kVbmiBit, 0x67), kSse2 | kAvx2},
      {"AVX-512 F and BW without VL",
       Answer(7, kOsxsaveAvx, kAvx2Bit | 0x40010000, kVbmiBit, kAvx512State),
       kSse2 | kAvx2},
      {"AVX-512 F and VL without BW",
       Answer(7, kOsxsaveAvx, kAvx2Bit | 0x80010000, kVbmiBit, kAvx512State),
       kSse2 | kAvx2},
      {"AVX-512 BW and VL without F",
       Answer(7, kOsxsaveAvx, kAvx2Bit | 0xC0000000, kVbmiBit, kAvx512State),
       kSse2 | kAvx2},
      {"no SSE2", {.max_leaf = 1, .leaf1_edx = ~kSse2Bit}, 0},
      // The state bits that matter are SSE's and AVX's (and AVX-512's),
      // not the x87 state's.
      {"AVX2, the x87 state not saved",
       Answer(7, kOsxsaveAvx, kAvx2Bit, 0, 0x6), kSse2 | kAvx2},
      {"AVX2, the SSE state not saved",
       Answer(7, kOsxsaveAvx, kAvx2Bit, 0, 0x5), kSse2},
      {"AVX-512, the x87 state not saved",
       Answer(7, kOsxsaveAvx, kWide, 0, 0xE6), kAvx512Sets},
      {"AVX-512, the mask registers not saved",
       Answer(7, kOsxsaveAvx, kWide, 0, 0xC7), kSse2 | kAvx2},
      {"AVX-512 without AVX2",
       Answer(7, kOsxsaveAvx, kAvx512Bits, 0, kAvx512State), kSse2 | kAvx512},
  };
  for (const TAnswerCase& c : kCases) {
    EXPECT_EQ(processor::InstructionSets(c.answer), c.sets) << c.what;
  }
}

// A processor faked for AskThrough: its cpuid leaves and XCR0, and what
// it was asked.
struct TFakeProcessor {
  // Looked up with operator[], so a leaf that was not listed gets an empty entry instead of an
  // error.
  std::map<std::uint32_t, processor::TCpuid> leaves;
  std::uint64_t xcr0 = 0;
  // Kept in call order, so comparing it checks the sequence and any repeated question, not just
  // which leaves were read.
  std::vector<std::uint32_t> asked;  // leaf * 100 + subleaf; 999 for XCR0
};
// The fake functions receive no context argument, so they find their processor here. It must be
// set before AskThrough is called, since both dereference it unchecked.
TFakeProcessor* fake = nullptr;

processor::TCpuid FakeCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  fake->asked.push_back(leaf * 100 + subleaf);
  return fake->leaves[leaf];
}
std::uint64_t FakeXcr0() {
  fake->asked.push_back(999);
  return fake->xcr0;
}

TEST(RunDecoders, TheProcessorIsAskedOnlyWhatItOffers) {
  const std::map<std::uint32_t, processor::TCpuid> kLeaves = {
      // eax, ebx, ecx, edx
      {1, {0, 0, kOsxsaveAvx, kSse2Bit}},
      {7, {0, kAvx2Bit, kVbmiBit, 0}},
  };
  const struct {
    const char* what;
    std::uint32_t max_leaf;
    std::uint32_t leaf1_ecx;
    std::vector<std::uint32_t> asked;
  } kCases[] = {
      {"all of it", 7, kOsxsaveAvx, {0, 100, 700, 999}},
      {"more leaves than asked", 13, kOsxsaveAvx, {0, 100, 700, 999}},
      {"no leaf 7", 6, kOsxsaveAvx, {0, 100, 999}},
      {"no leaf 1", 0, kOsxsaveAvx, {0}},
      {"leaf 1 alone", 1, kOsxsaveAvx, {0, 100, 999}},
      {"xgetbv not offered", 7, 1u << 28, {0, 100, 700}},
  };
  for (const auto& c : kCases) {
    // Each case gets its own copy of the leaves and an empty record. XCR0 has bit 32 set, so an
    // answer that kept only the low 32 bits would come back as 7 and fail.
    TFakeProcessor processor_here{kLeaves, 0x0000000100000007, {}};
    // Leaf 0 reports the highest leaf in eax; kLeaves has no entry for it, so this line creates
    // one.
    processor_here.leaves[0].eax = c.max_leaf;
    processor_here.leaves[1].ecx = c.leaf1_ecx;
    fake = &processor_here;
    const processor::TAnswer answer =
        processor::AskThrough({FakeCpuid, FakeXcr0});
    // The fake is a local of this loop pass; clearing the pointer keeps it from dangling into the
    // next one.
    fake = nullptr;
    EXPECT_EQ(processor_here.asked, c.asked) << c.what;
    // The fake holds bits for leaves 1 and 7 even where max_leaf excludes them, so the zeros
    // expected below show that those leaves were left out of the answer. For max_leaf 6, leaf7_ebx
    // must be 0 although the map holds kAvx2Bit.
    const bool leaf1 = c.max_leaf >= 1, leaf7 = c.max_leaf >= 7;
    EXPECT_EQ(answer.max_leaf, c.max_leaf) << c.what;
    EXPECT_EQ(answer.leaf1_ecx, leaf1 ? c.leaf1_ecx : 0) << c.what;
    EXPECT_EQ(answer.leaf1_edx, leaf1 ? kSse2Bit : 0) << c.what;
    EXPECT_EQ(answer.leaf7_ebx, leaf7 ? kAvx2Bit : 0) << c.what;
    EXPECT_EQ(answer.leaf7_ecx, leaf7 ? kVbmiBit : 0) << c.what;
    // Reading XCR0 hangs on bit 27 of leaf 1 alone, not on leaf 7: max_leaf 6 still reads it,
    // while 1u << 28 does not.
    const bool xcr0 = leaf1 && (c.leaf1_ecx & (1u << 27)) != 0;
    EXPECT_EQ(answer.xcr0, xcr0 ? 0x0000000100000007u : 0) << c.what;
  }
}

#if defined(__x86_64__)
// The answer asked of this processor, against the compiler's own reading.
TEST(RunDecoders, ThisProcessorsAnswerIsTheCompilersReading) {
  const unsigned sets = processor::InstructionSets(processor::Ask());
  EXPECT_EQ((sets & kSse2) != 0, __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ((sets & kAvx2) != 0, __builtin_cpu_supports("avx2") != 0);
  // kAvx512 is one bit for three features, so the compiler must report all three before the two
  // readings can agree.
  const bool avx512 = __builtin_cpu_supports("avx512f") &&
                      __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
  EXPECT_EQ((sets & kAvx512) != 0, avx512);
  EXPECT_EQ((sets & kAvx512Vbmi) != 0,
            avx512 && __builtin_cpu_supports("avx512vbmi"));
}

TEST(RunDecoders, TheBestDecoderTheSetsAllowIsTaken) {
  // The third case has VBMI without kAvx512 and must fall to avx2: the VBMI decoder needs both
  // sets. The fifth skips avx2 because avx512 does not need it.
  const struct {
    unsigned sets;
    const char* name;
  } kCases[] = {
      {kSse2 | kAvx2 | kAvx512 | kAvx512Vbmi, "avx512vbmi"},
      {kSse2 | kAvx2 | kAvx512, "avx512"},
      {kSse2 | kAvx2 | kAvx512Vbmi, "avx2"},
      {kSse2 | kAvx2, "avx2"},
      {kSse2 | kAvx512, "avx512"},
      {kSse2, "sse2"},
      {0, "plain"},
  };
  for (const auto& c : kCases) {
    // An empty name forces nothing and leaves the choice to the sets.
    EXPECT_EQ(ChooseRunDecoder("", c.sets).name, c.name) << c.sets;
  }
}

TEST(RunDecoders, AForcedDecoderIsTakenOnlyWhereItRuns) {
  const unsigned kAll = kSse2 | kAvx2 | kAvx512 | kAvx512Vbmi;
  for (const char* name : {"avx512vbmi", "avx512", "avx2", "sse2", "plain"}) {
    EXPECT_EQ(ChooseRunDecoder(name, kAll).name, name);
  }
  EXPECT_EQ(ChooseRunDecoder("plain", 0).name, "plain");
  // Two kinds of refusal. A known name whose sets are missing is answered with the decoders that
  // do run here, best first; an unknown name is answered with all five, whatever the sets. Names
  // match exactly: neither "AVX2" nor the prefix "avx" is accepted.
  const struct {
    const char* forced;
    unsigned sets;
    const char* message;
  } kRefused[] = {
      {"avx512vbmi", kSse2 | kAvx2 | kAvx512,
       "QUARNEL_DECODER names \"avx512vbmi\", which this processor cannot "
       "run; it runs avx512, avx2, sse2, plain"},
      {"avx512", kSse2 | kAvx2,
       "QUARNEL_DECODER names \"avx512\", which this processor cannot run; it "
       "runs avx2, sse2, plain"},
      {"avx2", kSse2,
       "QUARNEL_DECODER names \"avx2\", which this processor cannot run; it "
       "runs sse2, plain"},
      {"sse2", 0,
       "QUARNEL_DECODER names \"sse2\", which this processor cannot run; it "
       "runs plain"},
      {"avx9", kAll,
       "QUARNEL_DECODER names \"avx9\", which is none of avx512vbmi, avx512, "
       "avx2, sse2, plain"},
      {"AVX2", kAll,
       "QUARNEL_DECODER names \"AVX2\", which is none of avx512vbmi, avx512, "
       "avx2, sse2, plain"},
      {"avx", kAll,
       "QUARNEL_DECODER names \"avx\", which is none of avx512vbmi, avx512, "
       "avx2, sse2, plain"},
  };
  for (const auto& c : kRefused) {
    try {
      ChooseRunDecoder(c.forced, c.sets);
      // Reached only when the call returns instead of throwing; without it a wrongly accepted name
      // would pass unnoticed.
      ADD_FAILURE() << c.forced << " taken";
    } catch (const Exception& failure) {
      EXPECT_EQ(failure.Message(), c.message);
    }
  }
}
#endif

// Whatever the build: the plain loop is last and runs anywhere, and no two
// decoders share a name.
TEST(RunDecoders, ThePlainLoopIsLastAndEveryNameIsOne) {
  const auto decoders = RunDecoders();
  // An assertion that ends the test, because back() on an empty range is undefined.
  ASSERT_FALSE(decoders.empty());
  EXPECT_EQ(decoders.back().name, "plain");
  // Needing no set is what lets it run on a processor that reports 0.
  EXPECT_EQ(decoders.back().needs, 0u);
  for (std::size_t i = 0; i < decoders.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a decoder with itself.
    for (std::size_t j = i + 1; j < decoders.size(); ++j) {
      EXPECT_NE(decoders[i].name, decoders[j].name);
    }
  }
}

// The process's decoder is the one its environment and processor choose:
// the suite runs once with each decoder forced.
TEST(RunDecoders, TheActiveDecoderIsTheEnvironmentsChoice) {
  const char* forced = std::getenv(kForcedDecoderVariable);
  // An unset variable reads as null and is passed on as an empty name, the same as one set to
  // nothing. A forced decoder that cannot run here throws, which fails the test.
  const TRunDecoder& expected =
      ChooseRunDecoder(forced == nullptr ? "" : forced,
                       processor::InstructionSets(processor::Ask()));
  // Addresses are compared, so both calls must return the same object, not an equal copy.
  EXPECT_EQ(&ActiveRunDecoder(), &expected);
  // An empty value forces nothing, so there is no name to hold the active decoder to.
  if (forced != nullptr && *forced != '\0') {
    EXPECT_EQ(ActiveRunDecoder().name, forced);
  }
}

}  // namespace
