// The bookkeeping of a stream's buffers written on another thread: those
// waiting to be written, oldest first, the one being written, and those
// written and free to fill again.
//
// The room is fixed when the queue is made, so no step allocates: handing a
// buffer over cannot fail for want of memory. Not safe to share between
// threads by itself; TBackgroundSink guards it with a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class TBufferQueue {
 public:
  // Spare buffers besides the stream's own: one being written and one
  // waiting to be, so the writer finds the next one ready.
  static constexpr std::size_t kSpares = 2;

  // Makes the spare buffers of `capacity` bytes; raises std::bad_alloc
  // when they cannot be had.
  explicit TBufferQueue(std::size_t capacity);

  // Whether Put can take a buffer now, or a delivery has failed.
  bool CanPut() const { return FFreeCount > 0 || FFailure != 0; }

  // Queues the first `size` bytes of `buffer` and puts a free buffer in its
  // place. Only when CanPut holds and no delivery has failed.
  void Put(std::unique_ptr<char[]>& buffer, std::size_t size);

  // Whether a buffer waits to be written.
  bool HasWaiting() const { return FWaitingCount > 0; }

  // The oldest waiting buffer, which is now being written until Done.
  // Only when HasWaiting holds.
  struct TWriting {
    const char* data;
    std::size_t size;
  };
  TWriting Take();

  // The buffer being written is out, with the failure number of its
  // delivery (0 for none); the first failure is kept.
  void Done(std::uint16_t failure);

  // Notes the failure number of a delivery made past the queue, while
  // nothing was waiting; the first failure is kept.
  void NoteFailure(std::uint16_t failure) {
    if (FFailure == 0) FFailure = failure;
  }

  // Nothing waits and nothing is being written.
  bool AllOut() const { return FWaitingCount == 0 && !FBeingWritten; }

  // The failure number of the first delivery that failed, 0 when none did.
  // After it, buffers taken are to be dropped, not written.
  std::uint16_t Failure() const { return FFailure; }

 private:
  struct TWaiting {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
  };

  std::array<TWaiting, kSpares> FWaiting;  // a ring, from FFirstWaiting
  std::size_t FFirstWaiting = 0;
  std::size_t FWaitingCount = 0;
  std::unique_ptr<char[]> FBeingWritten;  // null when none is
  std::array<std::unique_ptr<char[]>, kSpares> FFree;
  std::size_t FFreeCount = 0;
  std::uint16_t FFailure = 0;
};
