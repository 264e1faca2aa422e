// The processor's answer on x86: cpuid, and xgetbv where cpuid says the
// system offers it (asked otherwise, it faults).
#include <cpuid.h>

#include "runtime/processor.h"

namespace processor {

namespace {

constexpr unsigned kOsxsave = 1u << 27;

}  // namespace

TAnswer Ask() {
  TAnswer answer;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  answer.max_leaf = eax;
  if (answer.max_leaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    answer.leaf1_ecx = ecx;
    answer.leaf1_edx = edx;
  }
  if (answer.max_leaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    answer.leaf7_ebx = ebx;
    answer.leaf7_ecx = ecx;
  }
  if (answer.leaf1_ecx & kOsxsave) {
    std::uint32_t low = 0, high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    answer.xcr0 = (std::uint64_t{high} << 32) | low;
  }
  return answer;
}

}  // namespace processor
