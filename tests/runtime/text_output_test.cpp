#include "runtime/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/exceptions.h"

namespace {

// Takes bytes until `room` is used up, then refuses every delivery.
class TFillingSink : public TTextSink {
 public:
  explicit TFillingSink(std::size_t room) : FRoom(room) {}
  std::uint16_t Deliver(const char* data, std::size_t size) override {
    if (size > FRoom) return 101;
    FRoom -= size;
    received.append(data, size);
    return 0;
  }
  std::string received;

 private:
  std::size_t FRoom;
};

std::string FailureOf(TTextOutput& out) {
  try {
    out.Flush();
  } catch (const Exception& failure) {
    return failure.Message();
  }
  return "";
}

TEST(TTextOutput, FailedFlushIsDiskFullAndDropsTheBytes) {
  TFillingSink sink(4);
  TTextOutput out(sink, false, 16);
  out.Write("lost bytes");
  EXPECT_EQ(FailureOf(out), "Disk Full");
  out.Write("ok");
  out.Flush();
  EXPECT_EQ(sink.received, "ok");  // the failed bytes are not sent again
}

// Refuses every delivery with the failure number it was made with.
class TRefusingSink : public TTextSink {
 public:
  explicit TRefusingSink(std::uint16_t failure) : FFailure(failure) {}
  std::uint16_t Deliver(const char*, std::size_t) override { return FFailure; }

 private:
  std::uint16_t FFailure;
};

// Whatever the system said, a text buffer that could not be written reads
// "Disk Full".
TEST(TTextOutput, EveryFailedWriteIsDiskFull) {
  for (std::uint16_t failure : {2, 5, 6, 28, 150, 161, 203, 999}) {
    TRefusingSink sink(failure);
    TTextOutput out(sink, false, 16);
    out.Write("x");
    EXPECT_EQ(FailureOf(out), "Disk Full") << failure;
  }
}

// A fixed-size copy of four characters of which fewer count: only those
// stay, and the next piece follows them; where the four do not fit in what
// is left, the buffer is pushed out first.
TEST(TTextOutput, FixedSizeCopyKeepsOnlyTheItem) {
  TFillingSink sink(1000);
  TTextOutput out(sink, false, 8);
  out.Write("12345");
  out.WriteFrom<4>(",7\0\0", 2);  // 3 left: 4 do not fit
  EXPECT_EQ(sink.received, "12345");
  out.WriteFrom<4>(",8\0\0", 2);
  out.Write('9');
  out.Flush();
  EXPECT_EQ(sink.received, "12345,7,89");
}

TEST(TTextOutput, FullBufferIsHandedOverBeforeMore) {
  TFillingSink sink(1000);
  TTextOutput out(sink, false, 4);
  out.Write("abc");
  out.Write("defghij");  // longer than the buffer
  out.Write('k');
  EXPECT_EQ(sink.received, "abcdefgh");
  out.Flush();
  EXPECT_EQ(sink.received, "abcdefghijk");
}

// A character written into a buffer that is exactly full follows what the
// buffer holds; it is never stored past the buffer's end.
TEST(TTextOutput, CharacterIntoAFullBufferFollowsIt) {
  TFillingSink sink(1000);
  TTextOutput out(sink, false, 4);
  out.Write("abcd");
  EXPECT_EQ(sink.received, "");
  out.Write('e');
  EXPECT_EQ(sink.received, "abcd");
  out.Write("fgh");
  out.Write('i');
  EXPECT_EQ(sink.received, "abcdefgh");
  out.Flush();
  EXPECT_EQ(sink.received, "abcdefghi");
}

TEST(TTextOutput, ConsolePushesAtLineEndAndEndWrite) {
  TFillingSink sink(1000);
  TTextOutput console(sink, true, 256);
  console.WriteLine("Error: x\n");
  EXPECT_EQ(sink.received, "Error: x\n\r\n");
  console.Write("piece");
  EXPECT_EQ(sink.received, "Error: x\n\r\n");
  console.EndWrite();
  EXPECT_EQ(sink.received, "Error: x\n\r\npiece");

  TFillingSink file_sink(1000);
  TTextOutput file(file_sink, false, 256);
  file.WriteLine("line");
  file.EndWrite();
  EXPECT_EQ(file_sink.received, "");
}

}  // namespace
