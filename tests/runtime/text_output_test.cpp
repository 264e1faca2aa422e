#include "runtime/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "tests/support/test_sink.h"

namespace {

std::string FailureOf(TTextOutput& out) {
  try {
    out.Flush();
  } catch (const Exception& failure) {
    return failure.Message();
  }
  return "";
}

TEST(TTextOutput, FailedFlushIsDiskFullAndDropsTheBytes) {
  TTestSink sink;
  sink.FailPast(4);
  TTextOutput out(sink, false, 16);
  out.Write("lost bytes");
  EXPECT_EQ(FailureOf(out), "Disk Full");
  out.Write("ok");
  out.Flush();
  EXPECT_EQ(sink.Bytes(), "ok");  // the failed bytes are not sent again
}

// Whatever the system said, a text buffer that could not be written reads
// "Disk Full".
TEST(TTextOutput, EveryFailedWriteIsDiskFull) {
  for (std::uint16_t failure : {2, 5, 6, 28, 150, 161, 203, 999}) {
    TTestSink sink;
    sink.FailPast(0).FailWith(failure);
    TTextOutput out(sink, false, 16);
    out.Write("x");
    EXPECT_EQ(FailureOf(out), "Disk Full") << failure;
  }
}

// A fixed-size copy of four characters of which fewer count: only those
// stay, and the next piece follows them; where the four do not fit in what
// is left, the buffer is pushed out first.
TEST(TTextOutput, FixedSizeCopyKeepsOnlyTheItem) {
  TTestSink sink;
  TTextOutput out(sink, false, 8);
  out.Write("12345");
  out.WriteFrom<4>(",7\0\0", 2);  // 3 left: 4 do not fit
  EXPECT_EQ(sink.Bytes(), "12345");
  out.WriteFrom<4>(",8\0\0", 2);
  out.Write('9');
  out.Flush();
  EXPECT_EQ(sink.Bytes(), "12345,7,89");
}

TEST(TTextOutput, FullBufferIsHandedOverBeforeMore) {
  TTestSink sink;
  TTextOutput out(sink, false, 4);
  out.Write("abc");
  out.Write("defghij");  // longer than the buffer
  out.Write('k');
  EXPECT_EQ(sink.Bytes(), "abcdefgh");
  out.Flush();
  EXPECT_EQ(sink.Bytes(), "abcdefghijk");
}

// A character written into a buffer that is exactly full follows what the
// buffer holds; it is never stored past the buffer's end.
TEST(TTextOutput, CharacterIntoAFullBufferFollowsIt) {
  TTestSink sink;
  TTextOutput out(sink, false, 4);
  out.Write("abcd");
  EXPECT_EQ(sink.Bytes(), "");
  out.Write('e');
  EXPECT_EQ(sink.Bytes(), "abcd");
  out.Write("fgh");
  out.Write('i');
  EXPECT_EQ(sink.Bytes(), "abcdefgh");
  out.Flush();
  EXPECT_EQ(sink.Bytes(), "abcdefghi");
}

TEST(TTextOutput, ConsolePushesAtLineEndAndEndWrite) {
  TTestSink sink;
  TTextOutput console(sink, true, 256);
  console.WriteLine("Error: x\n");
  EXPECT_EQ(sink.Bytes(), "Error: x\n\r\n");
  console.Write("piece");
  EXPECT_EQ(sink.Bytes(), "Error: x\n\r\n");
  console.EndWrite();
  EXPECT_EQ(sink.Bytes(), "Error: x\n\r\npiece");

  TTestSink file_sink;
  TTextOutput file(file_sink, false, 256);
  file.WriteLine("line");
  file.EndWrite();
  EXPECT_EQ(file_sink.Bytes(), "");
}

}  // namespace
