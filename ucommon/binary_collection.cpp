#include "ucommon/binary_collection.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/failures.h"
#include "runtime/platform.h"

namespace {
constexpr std::size_t kLargest = TBinaryCollection::kMaxLength;
}  // namespace

TBinaryCollection::TBinaryCollection(std::uint8_t* memory, std::size_t capacity)
    : FData(memory),
      FCapacity(static_cast<TLength>(std::min(capacity, kLargest))),
      FOwned(false) {}

TBinaryCollection::~TBinaryCollection() {
  if (FOwned) std::free(FData);
}

void TBinaryCollection::TakeFromRoom(std::size_t offset, std::size_t count) {
  std::uint8_t* const to = FData + FLength;
  std::uint8_t* const from = FData + offset;
  // The source that the copy has passed is given back, except what the
  // destination will cover within the next few megabytes: a short move
  // gives back only the tail it leaves, and a long one needs no more than
  // that much memory besides the image.
  constexpr std::size_t kStep = std::size_t{1} << 20;
  constexpr std::size_t kAhead = 4 * kStep;
  std::uint8_t* const end = to + count;
  for (std::size_t done = 0; from != to && done < count;) {
    const std::size_t step = std::min(kStep, count - done);
    std::memmove(to + done, from + done, step);
    std::uint8_t* const kept = std::min(to + done + step + kAhead, end);
    done += step;
    std::uint8_t* dead = std::max(from + done - step, kept);
    if (from + done > dead) {
      platform::ReleasePages(dead,
                             static_cast<std::size_t>(from + done - dead));
    }
  }
  FLength += static_cast<TLength>(count);
}

void TBinaryCollection::Reserve(std::uint64_t wanted) {
  if (!FOwned) return;
  const std::size_t capacity =
      static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kLargest));
  if (capacity <= static_cast<std::size_t>(FCapacity)) return;
  void* grown = std::realloc(FData, capacity);
  if (grown == nullptr) return;
  FData = static_cast<std::uint8_t*>(grown);
  FCapacity = static_cast<TLength>(capacity);
  platform::PreferLargePages(FData, capacity);
}

void TBinaryCollection::Grow(std::size_t count) {
  const std::size_t needed = static_cast<std::size_t>(FLength) + count;
  if (!FOwned || count > kLargest || needed > kLargest) {
    RaiseFailure(kOutOfMemory, __builtin_return_address(0));
  }
  std::size_t capacity =
      FCapacity < 4096 ? 4096 : 2 * static_cast<std::size_t>(FCapacity);
  if (capacity < needed) capacity = needed;
  if (capacity > kLargest) capacity = kLargest;
  // realloc moves large blocks by remapping pages, so growing never holds
  // two copies of the image at once.
  void* grown = std::realloc(FData, capacity);
  if (grown == nullptr) RaiseFailure(kOutOfMemory, __builtin_return_address(0));
  FData = static_cast<std::uint8_t*>(grown);
  FCapacity = static_cast<TLength>(capacity);
}
