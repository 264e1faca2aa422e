/*
 * Moves full buffers from the stream's thread to one helper thread through FQueue. FLock guards
 * the queue and the stop flag, and FChanged wakes whichever side waits for a change. Direct
 * writes, Finish and the destructor first wait for the queue to drain.
 */
#include "runtime/background_sink.h"

TBackgroundSink::TBackgroundSink(TTextSink& target, std::size_t capacity)
    : FTarget(target), FQueue(capacity), FThread([this] { Run(); }) {}

TBackgroundSink::~TBackgroundSink() {
  {
    std::unique_lock<std::mutex> lock(FLock);
    AwaitAllOut(lock);
    // Set under the lock, so the helper cannot miss it between testing its condition and going to
    // sleep.
    FStopping = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TBackgroundSink::AwaitAllOut(std::unique_lock<std::mutex>& lock) {
  FChanged.wait(lock, [this] { return FQueue.AllOut(); });
}

std::uint16_t TBackgroundSink::Deliver(const char* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(FLock);
  AwaitAllOut(lock);
  if (FQueue.Failure() != 0) return FQueue.Failure();
  // The queue is drained and the lock held, so the helper cannot be writing to the target
  // meanwhile.
  const std::uint16_t failure = FTarget.Deliver(data, size);
  // Nothing may follow a failure, whichever way it was delivered.
  FQueue.NoteFailure(failure);
  return failure;
}

std::uint16_t TBackgroundSink::DeliverBuffer(std::unique_ptr<char[]>& buffer,
                                             std::size_t size) {
  std::unique_lock<std::mutex> lock(FLock);
  // With two spares, a third buffer waits here while the first is still being written.
  FChanged.wait(lock, [this] { return FQueue.CanPut(); });
  if (FQueue.Failure() != 0) return FQueue.Failure();
  FQueue.Put(buffer, size);
  lock.unlock();
  FChanged.notify_all();
  return 0;
}

std::uint16_t TBackgroundSink::Finish() {
  std::unique_lock<std::mutex> lock(FLock);
  AwaitAllOut(lock);
  return FQueue.Failure();
}

void TBackgroundSink::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return FQueue.HasWaiting() || FStopping; });
    // Tested instead of FStopping, so waiting buffers are handled before the thread ends.
    if (!FQueue.HasWaiting()) return;
    const TBufferQueue::TWriting writing = FQueue.Take();
    // After a failure the rest is dropped, as the stream would drop it.
    const bool wanted = FQueue.Failure() == 0;
    // Lets the stream queue its next buffer during the slow write.
    lock.unlock();
    const std::uint16_t failure =
        wanted ? FTarget.Deliver(writing.data, writing.size) : 0;
    lock.lock();
    // A dropped buffer also comes back through here, or waiters would hang.
    FQueue.Done(failure);
    FChanged.notify_all();
  }
}
