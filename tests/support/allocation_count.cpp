/*
 * Replaces the global operator new and delete with malloc and free, counting each call so that one
 * chosen by its place can be made to fail.
 */
#include "tests/support/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t allocations = 0;
// The count at which an allocation fails; 0 for none.
std::size_t failing_at = 0;
bool failed = false;
}  // namespace

std::size_t AllocationCount() { return allocations; }

TFailingAllocation::TFailingAllocation(std::size_t nth) {
  failed = false;
  // Counts on from the calls already made: after 10 of them, an nth of 1 fails the 11th.
  failing_at = nth == 0 ? 0 : allocations + nth;
}

TFailingAllocation::~TFailingAllocation() { failing_at = 0; }

bool TFailingAllocation::Failed() const { return failed; }

void* operator new(std::size_t size) {
  const std::size_t count = ++allocations;
  if (count == failing_at) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
