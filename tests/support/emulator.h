// Whether the tests run under the 32-bit emulator (qemu-user running wine's
// 32-bit half, see cmake/wine-i686-emulated.sh). Its limits, not the
// program's, make a few expectations differ there; each such case says why.
#pragma once

#include <cstdlib>

inline bool UnderI386Emulator() {
  return std::getenv("QUARNEL_EMULATOR") != nullptr;
}

// Whether another architecture's build runs under qemu-user (set by the
// tests' CMake when it hands them an emulator). Signals reach the emulator
// first there; the tests that count on their timing say so.
inline bool UnderQemuUser() {
  return std::getenv("QUARNEL_QEMU_USER") != nullptr;
}

// Whether a fault raised from its signal handler can be unwound here. On
// s390x under qemu-user the unwinder cannot step out of the signal frame
// the emulator builds (real hardware was not at hand to compare).
inline bool FaultsUnwind() {
#if defined(__s390x__)
  return !UnderQemuUser();
#else
  return true;
#endif
}
