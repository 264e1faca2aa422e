// Whether a recorded code address lies inside a given small function.
#pragma once

#include <cstdint>

template <class TFunction>
bool LiesIn(const void* address, TFunction* function) {
  const auto start = reinterpret_cast<std::uintptr_t>(function);
  const auto code = reinterpret_cast<std::uintptr_t>(address);
  return code > start && code < start + 512;
}
