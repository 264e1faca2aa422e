// What the processor says it can run: the instruction sets the run decoders
// are chosen by. x86-64 asks cpuid and, for the wide registers, the
// operating system's consent (xgetbv); every other processor answers
// nothing, and runs the decoders that need no set named here.
#pragma once

#include <cstdint>

namespace processor {

// The instruction sets a decoder may need, one bit each.
enum TInstructionSet : unsigned {
  kSse2 = 0x1,
  kAvx2 = 0x2,
  kAvx512 = 0x4,      // AVX-512 F, BW and VL
  kAvx512Vbmi = 0x8,  // and VBMI, the byte permute of two registers
};

// The registers of the processor's answer that the sets are read from.
struct TAnswer {
  std::uint32_t max_leaf = 0;   // cpuid 0: eax
  std::uint32_t leaf1_ecx = 0;  // cpuid 1
  std::uint32_t leaf1_edx = 0;
  std::uint32_t leaf7_ebx = 0;  // cpuid 7, subleaf 0
  std::uint32_t leaf7_ecx = 0;
  std::uint64_t xcr0 = 0;  // xgetbv 0, where cpuid 1 offers it
};

// One cpuid query's registers (cpuid writes all four).
struct TCpuid {
  std::uint32_t eax, ebx, ecx, edx;
};

// How a processor is asked: cpuid of a leaf and subleaf, and XCR0.
struct TQuestions {
  TCpuid (*cpuid)(std::uint32_t leaf, std::uint32_t subleaf);
  std::uint64_t (*xcr0)();
};

// The answer to `questions`: leaf 7 asked only where leaf 0 offers it, and
// XCR0 only where cpuid 1 says the system offers xgetbv (asked otherwise,
// it faults).
TAnswer AskThrough(const TQuestions& questions);

// Asks the processor this program runs on (all zero where it is not x86).
TAnswer Ask();

// The sets of TInstructionSet that `answer` allows: those the processor
// has, and whose registers the operating system saves (a processor with
// AVX-512 under a system that does not save its registers has none of it).
unsigned InstructionSets(const TAnswer& answer);

}  // namespace processor
