#include "runtime/processor.h"

namespace processor {

namespace {

// Bits of cpuid's registers and of XCR0, by Intel's and AMD's manuals.
constexpr std::uint32_t kLeaf1EdxSse2 = 1u << 26;
constexpr std::uint32_t kLeaf1EcxOsxsave = 1u << 27;
constexpr std::uint32_t kLeaf1EcxAvx = 1u << 28;
constexpr std::uint32_t kLeaf7EbxAvx2 = 1u << 5;
constexpr std::uint32_t kLeaf7EbxAvx512F = 1u << 16;
constexpr std::uint32_t kLeaf7EbxAvx512Bw = 1u << 30;
constexpr std::uint32_t kLeaf7EbxAvx512Vl = 1u << 31;
constexpr std::uint32_t kLeaf7EcxAvx512Vbmi = 1u << 1;
// The state the system saves on a switch: SSE and AVX registers; then the
// mask registers and both halves of the wide registers.
constexpr std::uint64_t kXcr0Avx = 0x6;
constexpr std::uint64_t kXcr0Avx512 = kXcr0Avx | 0xE0;

bool All(std::uint64_t value, std::uint64_t bits) {
  return (value & bits) == bits;
}

}  // namespace

TAnswer AskThrough(const TQuestions& questions) {
  TAnswer answer;
  answer.max_leaf = questions.cpuid(0, 0).eax;
  if (answer.max_leaf >= 1) {
    const TCpuid leaf1 = questions.cpuid(1, 0);
    answer.leaf1_ecx = leaf1.ecx;
    answer.leaf1_edx = leaf1.edx;
  }
  if (answer.max_leaf >= 7) {
    const TCpuid leaf7 = questions.cpuid(7, 0);
    answer.leaf7_ebx = leaf7.ebx;
    answer.leaf7_ecx = leaf7.ecx;
  }
  if (All(answer.leaf1_ecx, kLeaf1EcxOsxsave)) answer.xcr0 = questions.xcr0();
  return answer;
}

unsigned InstructionSets(const TAnswer& answer) {
  unsigned sets = 0;
  if (answer.max_leaf >= 1 && All(answer.leaf1_edx, kLeaf1EdxSse2)) {
    sets |= kSse2;
  }
  // Without the system's consent the wide registers are not saved, and
  // xgetbv itself cannot be asked.
  if (answer.max_leaf < 7 ||
      !All(answer.leaf1_ecx, kLeaf1EcxOsxsave | kLeaf1EcxAvx) ||
      !All(answer.xcr0, kXcr0Avx)) {
    return sets;
  }
  if (All(answer.leaf7_ebx, kLeaf7EbxAvx2)) sets |= kAvx2;
  if (All(answer.xcr0, kXcr0Avx512) &&
      All(answer.leaf7_ebx,
          kLeaf7EbxAvx512F | kLeaf7EbxAvx512Bw | kLeaf7EbxAvx512Vl)) {
    sets |= kAvx512;
    if (All(answer.leaf7_ecx, kLeaf7EcxAvx512Vbmi)) sets |= kAvx512Vbmi;
  }
  return sets;
}

}  // namespace processor
