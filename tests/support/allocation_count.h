// Counts the program's calls of the global operator new, for tests of code
// that must not use the heap.
#pragma once

#include <cstddef>

std::size_t AllocationCount();
