// Counts the program's calls of the global operator new, for tests of code
// that must not use the heap, and fails a chosen one, for tests of what an
// exhausted heap leaves.
#pragma once

#include <cstddef>

std::size_t AllocationCount();

// While it lives, the `nth` call of operator new from its making on (1 for
// the first) raises std::bad_alloc; 0 fails none. Failed() tells whether
// that call came.
class TFailingAllocation {
 public:
  explicit TFailingAllocation(std::size_t nth);
  ~TFailingAllocation();
  TFailingAllocation(const TFailingAllocation&) = delete;
  TFailingAllocation& operator=(const TFailingAllocation&) = delete;
  bool Failed() const;
};
