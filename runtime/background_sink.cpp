#include "runtime/background_sink.h"

#include <utility>

namespace {
// Besides the stream's own: one being written and one waiting to be.
constexpr std::size_t kSpareBuffers = 2;
}  // namespace

TBackgroundSink::TBackgroundSink(TTextSink& target, std::size_t capacity)
    : FTarget(target),
      FFree([capacity] {
        std::vector<std::unique_ptr<char[]>> spares;
        for (std::size_t i = 0; i < kSpareBuffers; ++i) {
          spares.emplace_back(new char[capacity]);
        }
        return spares;
      }()),
      FThread([this] { Run(); }) {}

TBackgroundSink::~TBackgroundSink() {
  {
    std::unique_lock<std::mutex> lock(FLock);
    AwaitAllOut(lock);
    FStopping = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TBackgroundSink::AwaitAllOut(std::unique_lock<std::mutex>& lock) {
  FChanged.wait(lock, [this] { return FQueue.empty() && !FWriting; });
}

std::uint16_t TBackgroundSink::Deliver(const char* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(FLock);
  AwaitAllOut(lock);
  if (FFailure != 0) return FFailure;
  return FFailure = FTarget.Deliver(data, size);
}

std::unique_ptr<char[]> TBackgroundSink::DeliverBuffer(
    std::unique_ptr<char[]> buffer, std::size_t size, std::uint16_t& failure) {
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [this] { return !FFree.empty() || FFailure != 0; });
  failure = FFailure;
  if (failure != 0) return buffer;
  FQueue.push_back({std::move(buffer), size});
  std::unique_ptr<char[]> next = std::move(FFree.back());
  FFree.pop_back();
  lock.unlock();
  FChanged.notify_all();
  return next;
}

std::uint16_t TBackgroundSink::Finish() {
  std::unique_lock<std::mutex> lock(FLock);
  AwaitAllOut(lock);
  return FFailure;
}

void TBackgroundSink::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return !FQueue.empty() || FStopping; });
    if (FQueue.empty()) return;
    TPending pending = std::move(FQueue.front());
    FQueue.pop_front();
    FWriting = true;
    lock.unlock();
    // After a failure the rest is dropped, as the stream would drop it.
    const std::uint16_t failure =
        FFailure == 0 ? FTarget.Deliver(pending.buffer.get(), pending.size) : 0;
    lock.lock();
    FWriting = false;
    if (FFailure == 0) FFailure = failure;
    FFree.push_back(std::move(pending.buffer));
    FChanged.notify_all();
  }
}
