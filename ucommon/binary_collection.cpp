#include "ucommon/binary_collection.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/failures.h"
#include "runtime/platform.h"

TBinaryCollection::~TBinaryCollection() { std::free(FData); }

void TBinaryCollection::Reserve(std::uint64_t wanted) {
  const std::size_t capacity = static_cast<std::size_t>(
      std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(FLargest)));
  if (capacity <= static_cast<std::size_t>(FCapacity)) return;
  void* grown = std::realloc(FData, capacity);
  if (grown == nullptr) return;
  FData = static_cast<std::uint8_t*>(grown);
  FCapacity = static_cast<TLength>(capacity);
  platform::PreferLargePages(FData, capacity);
}

void TBinaryCollection::Grow(std::size_t count) {
  const auto largest = static_cast<std::size_t>(FLargest);
  const std::size_t needed = static_cast<std::size_t>(FLength) + count;
  if (count > largest || needed > largest) {
    RaiseFailure(kOutOfMemory, __builtin_return_address(0));
  }
  std::size_t capacity =
      FCapacity < 4096 ? 4096 : 2 * static_cast<std::size_t>(FCapacity);
  if (capacity < needed) capacity = needed;
  if (capacity > largest) capacity = largest;
  // realloc moves large blocks by remapping pages, so growing never holds
  // two copies of the image at once. Where twice the room cannot be had
  // (a 32-bit address space, the page's heap), less may: the step is halved
  // down to what is needed.
  void* grown = std::realloc(FData, capacity);
  while (grown == nullptr && capacity > needed) {
    capacity = needed + (capacity - needed) / 2;
    grown = std::realloc(FData, capacity);
  }
  if (grown == nullptr) RaiseFailure(kOutOfMemory, __builtin_return_address(0));
  FData = static_cast<std::uint8_t*>(grown);
  FCapacity = static_cast<TLength>(capacity);
}
