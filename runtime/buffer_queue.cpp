#include "runtime/buffer_queue.h"

#include <utility>

TBufferQueue::TBufferQueue(std::size_t capacity) {
  for (std::unique_ptr<char[]>& spare : FFree) spare.reset(new char[capacity]);
  FFreeCount = kSpares;
}

void TBufferQueue::Put(std::unique_ptr<char[]>& buffer, std::size_t size) {
  // The stream holds one buffer and the queue the others, so there is
  // always a slot for each buffer that is not free.
  TWaiting& slot = FWaiting[(FFirstWaiting + FWaitingCount) % kSpares];
  slot.buffer = std::move(buffer);
  slot.size = size;
  ++FWaitingCount;
  buffer = std::move(FFree[--FFreeCount]);
}

TBufferQueue::TWriting TBufferQueue::Take() {
  TWaiting& slot = FWaiting[FFirstWaiting];
  FBeingWritten = std::move(slot.buffer);
  FFirstWaiting = (FFirstWaiting + 1) % kSpares;
  --FWaitingCount;
  return {FBeingWritten.get(), slot.size};
}

void TBufferQueue::Done(std::uint16_t failure) {
  NoteFailure(failure);
  FFree[FFreeCount++] = std::move(FBeingWritten);
}
