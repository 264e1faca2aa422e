// A stand-in sink that writes a stream's full buffers on a helper thread
// while the stream fills the next ones, so forming and writing overlap.
//
// The bytes go out in the order handed over. A delivery that fails is
// reported when a later buffer is handed over, or by Finish; after it
// nothing more is written, as a stream drops its buffer when a write fails.
// Handing a buffer over allocates nothing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/buffer_queue.h"
#include "runtime/text_output.h"

class TBackgroundSink : public TTextSink {
 public:
  // Stands in for `target` for a stream of `capacity`-byte buffers. Raises
  // std::bad_alloc or std::system_error when the spare buffers or the
  // thread cannot be had.
  TBackgroundSink(TTextSink& target, std::size_t capacity);
  // Waits until the buffers handed over are out, then ends the thread.
  ~TBackgroundSink() override;

  TBackgroundSink(const TBackgroundSink&) = delete;
  TBackgroundSink& operator=(const TBackgroundSink&) = delete;

  // Writes at once, after the buffers handed over before.
  std::uint16_t Deliver(const char* data, std::size_t size) override;

  // Queues the buffer for the thread and puts one it has written in its
  // place; returns the failure of an earlier delivery, 0 when none failed.
  std::uint16_t DeliverBuffer(std::unique_ptr<char[]>& buffer,
                              std::size_t size) override;

  // Waits until every buffer handed over is out; returns the failure number
  // of the first delivery that failed, 0 when none did.
  std::uint16_t Finish();

 private:
  void Run();
  void AwaitAllOut(std::unique_lock<std::mutex>& lock);

  TTextSink& FTarget;
  std::mutex FLock;
  std::condition_variable FChanged;
  TBufferQueue FQueue;
  bool FStopping = false;
  std::thread FThread;  // last: it starts once the rest is set up
};
