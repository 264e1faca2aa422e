#include "runtime/background_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/exceptions.h"
#include "runtime/platform.h"

namespace {

// Slow to take each delivery, so that buffers queue up behind the one being
// written; refuses the `failing`-th delivery (1 for the first) and takes
// the others.
class TSlowSink : public TTextSink {
 public:
  explicit TSlowSink(int failing = 0) : FFailing(failing) {}
  std::uint16_t Deliver(const char* data, std::size_t size) override {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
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
  TSlowSink sink(3);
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
  EXPECT_EQ(aside.Finish(), 101);
  EXPECT_EQ(aside.Deliver("more", 4), 101);
  EXPECT_GE(raised, 1);
  EXPECT_EQ(sink.received, std::string(16, 'a') + std::string(16, 'b'));
}

}  // namespace
