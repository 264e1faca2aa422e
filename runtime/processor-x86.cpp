// The questions to an x86 processor: cpuid and xgetbv.
#include <cpuid.h>

#include "runtime/processor.h"

namespace processor {

namespace {

TCpuid Cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  TCpuid registers;
  __cpuid_count(leaf, subleaf, registers.eax, registers.ebx, registers.ecx,
                registers.edx);
  return registers;
}

std::uint64_t Xcr0() {
  std::uint32_t low, high;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
}

}  // namespace

TAnswer Ask() { return AskThrough({Cpuid, Xcr0}); }

}  // namespace processor
