// Whether the tests run under the 32-bit emulator (qemu-user running wine's
// 32-bit half, see cmake/wine-i686-emulated.sh). Its limits, not the
// program's, make a few expectations differ there; each such case says why.
#pragma once

#include <cstdlib>

inline bool UnderI386Emulator() {
  return std::getenv("QUARNEL_EMULATOR") != nullptr;
}
