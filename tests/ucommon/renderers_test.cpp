#include "ucommon/renderers.h"

#include <gtest/gtest.h>

#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/exceptions.h"
#include "tests/support/allocation_count.h"
#include "tests/support/test_sink.h"
#include "tests/support/text_forms_list.h"
#include "ucommon/item_forms.h"
#include "ucommon/output_format.h"

namespace {

using TForm = const TTextForm&;

std::string Render(TForm form, const std::vector<std::uint8_t>& bytes,
                   bool console = false, std::size_t capacity = 256) {
  TBinaryCollection image;
  image.Append(bytes.data(), bytes.size());
  TTestSink sink;
  TTextOutput out(sink, console, capacity);
  WriteText(form, image, out);
  out.Flush();
  return sink.Bytes();
}

const std::vector<std::uint8_t> kNine = {0x48, 0x69, 0x00, 0xFF, 0x0A,
                                         0x7F, 0x80, 0x20, 0x41};

struct TFormCase {
  const char* name;
  const TTextForm& form;
  std::vector<std::uint8_t> bytes;
  std::string expected;
};

void PrintTo(const TFormCase& c, std::ostream* os) { *os << c.name; }

class FormTest : public ::testing::TestWithParam<TFormCase> {};

TEST_P(FormTest, WritesExactBytes) {
  EXPECT_EQ(Render(GetParam().form, GetParam().bytes), GetParam().expected);
}

// clang-format off
const TFormCase kFormCases[] = {
        TFormCase{"hex_lines_nine", kHexLines, kNine,
                  "0x48 0x69 0x00 0xFF \t0x0A 0x7F 0x80 0x20 \n0x41 \n"},
        TFormCase{"bit_lines_nine", kBitLines, kNine,
                  "00010010 10010110 00000000 11111111 \t01010000 11111110 "
                  "00000001 00000100 \n10000010 \n"},
        TFormCase{"character_line_nine", kCharacterLine, kNine, "Hi..... A\n"},
        TFormCase{"decimal_line_nine", kDecimalLine, kNine,
                  "72,105,0,255,10,127,128,32,65\n"},
        TFormCase{"decimal_list_nine", kDecimalList, kNine,
                  "72,105,0,255,10,127,128,32,65"},
        TFormCase{"hex_items_nine", kHexItems, kNine,
                  "0x48 0x69 0x00 0xFF 0x0A 0x7F 0x80 0x20 0x41 "},
        TFormCase{"bit_strings_nine", kBitStrings, kNine,
                  "0001001010010110000000001111111101010000111111100000000100"
                  "00010010000010"},
        TFormCase{"hex_lines_one", kHexLines, {0x41}, "0x41 \n"},
        TFormCase{"bit_lines_one", kBitLines, {0x41}, "10000010 \n"},
        TFormCase{"decimals_one", kDecimalList, {0x41}, "65"},
        TFormCase{"characters_borders", kCharacterLine,
                  {31, 32, 126, 127, 128, 255, 10, 13}, ". ~.....\n"},
        TFormCase{"hex_items_values", kHexItems, {0, 10, 171, 255, 13},
                  "0x00 0x0A 0xAB 0xFF 0x0D "},
        TFormCase{"decimals_values", kDecimalList, {0, 7, 99, 100, 255},
                  "0,7,99,100,255"}};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Forms, FormTest, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A form that a format writes has its exact bytes above.
TEST(Forms, EveryFormOfTheFormatsHasItsCases) {
  for (const TTextForm* form : TextForms()) {
    bool found = false;
    for (const TFormCase& c : kFormCases) found = found || &c.form == form;
    EXPECT_TRUE(found) << form->name << " has no case in kFormCases";
  }
}

// The hex layout for images of each length around the grouping borders.
// Off a console the forms are built a block at a time; the bytes must be
// those that the console gets item by item, at every length and across
// every block border (a 256-byte buffer holds only a few lines).
TEST(Forms, BlocksGiveTheBytesOfSingleItems) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t length = 1; length <= 300; ++length) {
    bytes.push_back(static_cast<std::uint8_t>(length * 167 + length / 7));
    for (const TTextForm* form : TextForms()) {
      ASSERT_EQ(Render(*form, bytes, false), Render(*form, bytes, true))
          << form->name << ", " << length << " bytes";
    }
  }
  // Every value, also where sixteen bytes are formed at once.
  std::vector<std::uint8_t> values(512);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<std::uint8_t>(i * 37 / 2);
  }
  for (const TTextForm* form : TextForms()) {
    ASSERT_EQ(Render(*form, values, false), Render(*form, values, true))
        << form->name;
  }
}

// What the console gets for a long image, item by item: the bytes to
// expect of any other way of writing it.
std::string ConsoleBytes(TForm form, const std::vector<std::uint8_t>& bytes) {
  TBinaryCollection image;
  image.Append(bytes.data(), bytes.size());
  TTestSink sink;
  TTextOutput out(sink, true, 256);
  WriteText(form, image, out);
  out.Flush();
  return sink.Bytes();
}

// Forms `bytes` into a stream of the usual buffer size over `sink`, then,
// as the run step does, writes the error line of a failure through the
// same stream; returns the failure's message, empty when none came. With
// `failing_allocation`, that allocation from the start fails; whether it
// came is kept in `allocation_failed`.
std::string RenderInto(TForm form, const std::vector<std::uint8_t>& bytes,
                       TTextSink& sink, std::size_t failing_allocation = 0,
                       bool* allocation_failed = nullptr) {
  TBinaryCollection image;
  image.Append(bytes.data(), bytes.size());
  TTextOutput out(sink, false, TTextOutput::kBlockBuffer);
  std::string message;
  {
    TFailingAllocation fail(failing_allocation);
    try {
      WriteText(form, image, out);
      out.Flush();
    } catch (const Exception& failure) {
      message = failure.Message();
    } catch (const std::bad_alloc&) {
      message = "Out of memory";
    }
    if (allocation_failed != nullptr) *allocation_failed = fail.Failed();
  }
  if (!message.empty()) out.WriteLine("Error: " + message + "\n");
  out.Flush();
  return message;
}

// The first `count` deliveries' bytes of a whole output.
std::string Prefix(const std::string& whole,
                   const std::vector<std::size_t>& sizes, std::size_t count) {
  return whole.substr(
      0, std::accumulate(sizes.begin(), sizes.begin() + count, std::size_t{0}));
}

// Whether `received` is the whole of `expected` or, after a failure, a
// true prefix (the bytes of the deliveries before it) and then the error
// line of `message` alone.
::testing::AssertionResult TruePrefixThenError(
    const std::string& received, const std::string& expected,
    const std::vector<std::size_t>& sizes, const std::string& message) {
  if (message.empty()) {
    if (received == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not the whole output";
  }
  const std::string line = "Error: " + message + "\n\r\n";
  for (std::size_t count = 0; count <= sizes.size(); ++count) {
    if (received == Prefix(expected, sizes, count) + line) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure()
         << received.size() << " bytes: not a true prefix and the error line";
}

// An image whose output in `form` takes many buffers: about 1.5 MB.
std::size_t LongLength(const TTextForm& form) {
  return form.item == TItem::kCharacter ? 1200000 : 300000;
}

std::vector<std::uint8_t> LongImage(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  return bytes;
}

// Whichever delivery of a long output fails, what went out is a true
// prefix, the deliveries before the failure, and then the error line alone:
// the bytes of the failed buffer are dropped.
TEST(Forms, LongOutputsKeepATruePrefix) {
  for (const TTextForm* form : TextForms()) {
    const std::vector<std::uint8_t> bytes = LongImage(LongLength(*form));
    const std::string expected = ConsoleBytes(*form, bytes);
    TTestSink whole;
    whole.Expect(expected.size());
    ASSERT_EQ(RenderInto(*form, bytes, whole), "") << form->name;
    ASSERT_EQ(whole.Bytes(), expected) << form->name;
    ASSERT_GE(whole.Deliveries(), 5u) << form->name;
    for (std::size_t failing = 1; failing <= whole.Deliveries(); ++failing) {
      TTestSink sink;
      sink.FailDelivery(failing).Expect(expected.size());
      EXPECT_EQ(RenderInto(*form, bytes, sink), "Disk Full");
      // Compared whole, but shown by length only: they are megabytes.
      const std::string wanted = Prefix(expected, whole.Sizes(), failing - 1) +
                                 "Error: Disk Full\n\r\n";
      EXPECT_TRUE(sink.Bytes() == wanted)
          << form->name << ", delivery " << failing << ": "
          << sink.Bytes().size() << " bytes, not the " << wanted.size()
          << " of a true prefix and the error line";
    }
  }
}

// An allocation that fails anywhere while a long output is formed and
// written: the whole output, or a true prefix and "Out of memory", never a
// crash or a stream left without a buffer.
TEST(Forms, LongOutputsUnderAFailedAllocation) {
  for (const TTextForm* form : TextForms()) {
    const std::vector<std::uint8_t> bytes = LongImage(LongLength(*form));
    const std::string expected = ConsoleBytes(*form, bytes);
    TTestSink whole;
    whole.Expect(expected.size());
    RenderInto(*form, bytes, whole);
    bool failed = true;
    for (std::size_t nth = 1; failed; ++nth) {
      TTestSink sink;
      sink.Expect(expected.size());
      const std::string message = RenderInto(*form, bytes, sink, nth, &failed);
      EXPECT_TRUE(message.empty() || message == "Out of memory") << message;
      EXPECT_TRUE(
          TruePrefixThenError(sink.Bytes(), expected, whole.Sizes(), message))
          << form->name << ", allocation " << nth;
    }
  }
}

TEST(WriteHexLines, GroupsEightToALineWithTab) {
  // clang-format off
  struct {
    std::size_t length;
    std::string expected;
  } cases[] = {
      {4, "0x00 0x00 0x00 0x00 \n"},
      {5, "0x00 0x00 0x00 0x00 \t0x00 \n"},
      {8, "0x00 0x00 0x00 0x00 \t0x00 0x00 0x00 0x00 \n"},
      {9, "0x00 0x00 0x00 0x00 \t0x00 0x00 0x00 0x00 \n0x00 \n"},
      {16, "0x00 0x00 0x00 0x00 \t0x00 0x00 0x00 0x00 \n"
           "0x00 0x00 0x00 0x00 \t0x00 0x00 0x00 0x00 \n"},
      {17, "0x00 0x00 0x00 0x00 \t0x00 0x00 0x00 0x00 \n"
           "0x00 0x00 0x00 0x00 \t0x00 0x00 0x00 0x00 \n0x00 \n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Render(kHexLines, std::vector<std::uint8_t>(c.length)),
              c.expected)
        << c.length;
  }
}

TEST(ItemForms, EveryByteValue) {
  for (int v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X ", v);
    // The table's hex item, with the item separator the writers take.
    EXPECT_EQ(std::string_view(item_forms::kTables.hex[value], 5), hex);
    EXPECT_EQ(DecimalItem(value), std::to_string(v));
    std::string bits;
    for (int bit = 0; bit < 8; ++bit) bits += (v >> bit) & 1 ? '1' : '0';
    EXPECT_EQ(ByteToBitString(value), bits);
  }
  EXPECT_EQ(ByteToBitString(1), "10000000");
  EXPECT_EQ(ByteToBitString(128), "00000001");
  EXPECT_EQ(ByteToBitString(0x48), "00010010");
  EXPECT_EQ(ByteToBitString(0xAB), "11010101");
}

// On a console each piece leaves at once; elsewhere the buffer collects them.
TEST(WriteHexLines, PushesEachPieceOnAConsole) {
  TBinaryCollection image;
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  image.Append(bytes, 5);
  TTestSink console_sink;
  TTextOutput console(console_sink, true, 256);
  WriteText(kHexLines, image, console);
  EXPECT_EQ(console_sink.Pieces(),
            (std::vector<std::string>{"0x01 ", "0x02 ", "0x03 ", "0x04 ", "\t",
                                      "0x05 ", "\n"}));

  TTestSink file_sink;
  TTextOutput file(file_sink, false, 256);
  WriteText(kHexLines, image, file);
  EXPECT_EQ(file_sink.Deliveries(), 0u);
}

// Every item of every form leaves at its own end-of-write on a console.
TEST(Forms, PushEachItemOnAConsole) {
  // clang-format off
  const struct {
    const TTextForm& form;
    std::vector<std::string> deliveries;
  } cases[] = {
      {kDecimalList, {"1", ",2", ",3"}},
      {kDecimalLine, {"1", ",2", ",3", "\n"}},
      {kCharacterLine, {".", ".", ".", "\n"}},
      {kHexItems, {"0x01 ", "0x02 ", "0x03 "}},
      {kBitStrings, {"10000000", "01000000", "11000000"}},
      {kBitLines, {"10000000 ", "01000000 ", "11000000 ", "\n"}},
  };
  // clang-format on
  TBinaryCollection image;
  const std::uint8_t bytes[] = {1, 2, 3};
  image.Append(bytes, 3);
  for (const auto& c : cases) {
    TTestSink sink;
    TTextOutput console(sink, true, 256);
    WriteText(c.form, image, console);
    EXPECT_EQ(sink.Pieces(), c.deliveries) << c.form.name;
  }
}

}  // namespace
