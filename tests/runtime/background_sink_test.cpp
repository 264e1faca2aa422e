#include "runtime/background_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/buffer_queue.h"
#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "tests/support/allocation_count.h"

namespace {

// The queue's steps, driven one at a time: what a writer thread and a
// stream would do, in an order chosen here rather than by the scheduler.
class BufferQueueTest : public ::testing::Test {
 protected:
  // Hands over a buffer holding `text`; the stream gets another one.
  void Put(const std::string& text) {
    ASSERT_TRUE(queue.CanPut());
    std::memcpy(stream_buffer.get(), text.data(), text.size());
    const char* const handed = stream_buffer.get();
    queue.Put(stream_buffer, text.size());
    ASSERT_NE(stream_buffer.get(), handed);
    ASSERT_NE(stream_buffer.get(), nullptr);
  }
  std::string Take() {
    const TBufferQueue::TWriting writing = queue.Take();
    return std::string(writing.data, writing.size);
  }

  TBufferQueue queue{16};
  std::unique_ptr<char[]> stream_buffer{new char[16]};
};

TEST_F(BufferQueueTest, WrittenInTheOrderHandedOver) {
  Put("one");
  Put("two");
  // Both spares are out: the stream must wait for a written one.
  EXPECT_FALSE(queue.CanPut());
  EXPECT_EQ(Take(), "one");
  EXPECT_FALSE(queue.CanPut());
  queue.Done(0);
  Put("three");
  EXPECT_EQ(Take(), "two");
  queue.Done(0);
  EXPECT_EQ(Take(), "three");
  queue.Done(0);
  EXPECT_FALSE(queue.HasWaiting());
  EXPECT_EQ(queue.Failure(), 0);
}

// Finishing waits for the buffer being written, not only for the queue to
// empty: its delivery may still fail.
TEST_F(BufferQueueTest, NotAllOutWhileABufferIsBeingWritten) {
  EXPECT_TRUE(queue.AllOut());
  Put("last");
  EXPECT_FALSE(queue.AllOut());
  Take();
  EXPECT_FALSE(queue.HasWaiting());
  EXPECT_FALSE(queue.AllOut());
  queue.Done(101);
  EXPECT_TRUE(queue.AllOut());
  EXPECT_EQ(queue.Failure(), 101);
}

// After a failure the stream is not kept waiting for a free buffer (it is
// told of the failure instead), and the first failure is the one kept.
TEST_F(BufferQueueTest, FirstFailureKeptAndStreamNotHeldUp) {
  Put("a");
  Put("b");
  EXPECT_FALSE(queue.CanPut());
  Take();
  queue.NoteFailure(28);
  EXPECT_TRUE(queue.CanPut());
  queue.Done(101);
  EXPECT_EQ(queue.Failure(), 28);
}

TEST_F(BufferQueueTest, HandingOverAllocatesNothing) {
  const std::size_t before = AllocationCount();
  for (int i = 0; i < 100; ++i) {
    Put("x");
    Take();
    queue.Done(0);
  }
  EXPECT_EQ(AllocationCount(), before);
}

// Takes each delivery, after a short pause on the first ones so that
// buffers queue up behind the one being written; refuses the `failing`-th
// delivery (1 for the first). Allocates nothing while it takes them.
class TSlowSink : public TTextSink {
 public:
  explicit TSlowSink(int failing = 0) : FFailing(failing) {
    received.reserve(1 << 20);
  }
  std::uint16_t Deliver(const char* data, std::size_t size) override {
    if (FDeliveries < 50) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (++FDeliveries == FFailing) return 101;
    received.append(data, size);
    return 0;
  }
  std::string received;

 private:
  int FFailing;
  int FDeliveries = 0;
};

// The Windows builds never hand writes to a helper thread (their 32-bit
// test emulator cannot run one), so there is nothing to test.
bool Runs() { return platform::HelperThreadsAllowed(); }

TEST(TBackgroundSink, BytesGoOutInTheOrderWritten) {
  if (!Runs()) return;
  TSlowSink sink;
  std::string expected;
  {
    TBackgroundSink aside(sink, 64);
    TTextOutput out(aside, false, 64);
    for (int i = 0; i < 3000; ++i) {
      const std::string piece = std::to_string(i) + ",";
      out.Write(piece);
      expected += piece;
    }
    out.Flush();
    // A direct delivery comes after what was handed over before it.
    EXPECT_EQ(aside.Deliver("end", 3), 0);
    expected += "end";
    EXPECT_EQ(aside.Finish(), 0);
  }
  EXPECT_EQ(sink.received, expected);
}

TEST(TBackgroundSink, NothingGoesOutAfterAFailure) {
  if (!Runs()) return;
  for (int failing = 1; failing <= 11; ++failing) {
    TSlowSink sink(failing);
    TBackgroundSink aside(sink, 16);
    TTextOutput out(aside, false, 16);
    int raised = 0;
    for (char c = 'a'; c <= 'j'; ++c) {
      out.Write(std::string(16, c));
      try {
        out.Flush();
      } catch (const Exception& failure) {
        EXPECT_EQ(failure.Message(), "Disk Full");
        ++raised;
      }
    }
    // The eleventh delivery is the direct one: refused itself, or after
    // an earlier failure.
    EXPECT_EQ(aside.Deliver("more", 4), 101);
    EXPECT_EQ(aside.Finish(), 101);
    // Two buffers later the stream must have been told.
    if (failing <= 8) {
      EXPECT_GE(raised, 1) << failing;
    }
    std::string expected;
    for (char c = 'a'; c < 'a' + failing - 1 && c <= 'j'; ++c) {
      expected += std::string(16, c);
    }
    EXPECT_EQ(sink.received, expected) << failing;
  }
}

// Once the thread is running, handing buffers over needs no memory: a heap
// that fails every allocation changes nothing.
TEST(TBackgroundSink, HandOverNeedsNoMemory) {
  if (!Runs()) return;
  TSlowSink sink;
  std::string expected;
  {
    TBackgroundSink aside(sink, 64);
    TTextOutput out(aside, false, 64);
    const std::string piece = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 300; ++i) {
      TFailingAllocation fail(1);
      out.Write(piece);
      ASSERT_FALSE(fail.Failed()) << i;
    }
    expected.reserve(300 * piece.size());
    for (int i = 0; i < 300; ++i) expected += piece;
    out.Flush();
    EXPECT_EQ(aside.Finish(), 0);
  }
  EXPECT_EQ(sink.received, expected);
}

}  // namespace
