#include "ucommon/renderers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "ucommon/item_forms.h"

namespace {

// Collects what a stream delivers, one entry per delivery.
class TRecordingSink : public TTextSink {
 public:
  std::uint16_t Deliver(const char* data, std::size_t size) override {
    deliveries.emplace_back(data, size);
    return 0;
  }
  std::string All() const {
    std::string all;
    for (const std::string& d : deliveries) all += d;
    return all;
  }
  std::vector<std::string> deliveries;
};

using TForm = void (*)(const TBinaryCollection&, TTextOutput&);

std::string Render(TForm form, const std::vector<std::uint8_t>& bytes,
                   bool console = false, std::size_t capacity = 256) {
  TBinaryCollection image;
  image.Append(bytes.data(), bytes.size());
  TRecordingSink sink;
  TTextOutput out(sink, console, capacity);
  form(image, out);
  out.Flush();
  return sink.All();
}

const std::vector<std::uint8_t> kNine = {0x48, 0x69, 0x00, 0xFF, 0x0A,
                                         0x7F, 0x80, 0x20, 0x41};

struct TFormCase {
  const char* name;
  TForm form;
  std::vector<std::uint8_t> bytes;
  std::string expected;
};

void PrintTo(const TFormCase& c, std::ostream* os) { *os << c.name; }

class FormTest : public ::testing::TestWithParam<TFormCase> {};

TEST_P(FormTest, WritesExactBytes) {
  EXPECT_EQ(Render(GetParam().form, GetParam().bytes), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Forms, FormTest,
    ::testing::Values(
        TFormCase{"hex_lines_nine", WriteHexLines, kNine,
                  "0x48 0x69 0x00 0xFF \t0x0A 0x7F 0x80 0x20 \n0x41 \n"},
        TFormCase{"bit_lines_nine", WriteBitLines, kNine,
                  "00010010 10010110 00000000 11111111 \t01010000 11111110 "
                  "00000001 00000100 \n10000010 \n"},
        TFormCase{"characters_nine", WriteCharacters, kNine, "Hi..... A"},
        TFormCase{"decimals_nine", WriteDecimalList, kNine,
                  "72,105,0,255,10,127,128,32,65"},
        TFormCase{"hex_items_nine", WriteHexItems, kNine,
                  "0x48 0x69 0x00 0xFF 0x0A 0x7F 0x80 0x20 0x41 "},
        TFormCase{"bit_strings_nine", WriteBitStrings, kNine,
                  "0001001010010110000000001111111101010000111111100000000100"
                  "00010010000010"},
        TFormCase{"hex_lines_one", WriteHexLines, {0x41}, "0x41 \n"},
        TFormCase{"bit_lines_one", WriteBitLines, {0x41}, "10000010 \n"},
        TFormCase{"decimals_one", WriteDecimalList, {0x41}, "65"},
        TFormCase{"characters_borders", WriteCharacters,
                  {31, 32, 126, 127, 128, 255, 10, 13}, ". ~....."},
        TFormCase{"hex_items_values", WriteHexItems, {0, 10, 171, 255, 13},
                  "0x00 0x0A 0xAB 0xFF 0x0D "},
        TFormCase{"decimals_values", WriteDecimalList, {0, 7, 99, 100, 255},
                  "0,7,99,100,255"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The hex layout for images of each length around the grouping borders.
// Off a console the forms are built a block at a time; the bytes must be
// those that the console gets item by item, at every length and across
// every block border (a 256-byte buffer holds only a few lines).
TEST(Forms, BlocksGiveTheBytesOfSingleItems) {
  const TForm forms[] = {WriteHexLines,    WriteBitLines, WriteCharacters,
                         WriteDecimalList, WriteHexItems, WriteBitStrings};
  std::vector<std::uint8_t> bytes;
  for (std::size_t length = 1; length <= 300; ++length) {
    bytes.push_back(static_cast<std::uint8_t>(length * 167 + length / 7));
    for (std::size_t f = 0; f < std::size(forms); ++f) {
      ASSERT_EQ(Render(forms[f], bytes, false), Render(forms[f], bytes, true))
          << "form " << f << ", " << length << " bytes";
    }
  }
  // Every value, also where sixteen bytes are formed at once.
  std::vector<std::uint8_t> values(512);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<std::uint8_t>(i * 37 / 2);
  }
  for (std::size_t f = 0; f < std::size(forms); ++f) {
    ASSERT_EQ(Render(forms[f], values, false), Render(forms[f], values, true))
        << "form " << f;
  }
}

// Records what it is given, but refuses the `failing`-th delivery (1 for
// the first); 0 refuses none.
class TFlakySink : public TTextSink {
 public:
  explicit TFlakySink(int failing) : FFailing(failing) {}
  std::uint16_t Deliver(const char* data, std::size_t size) override {
    if (++deliveries == FFailing) return 101;
    received.append(data, size);
    return 0;
  }
  int deliveries = 0;
  std::string received;

 private:
  int FFailing;
};

// What reached `sink` from forming `bytes` into a stream of the usual buffer
// size, and the failure raised, if any.
std::string RenderInto(TForm form, const std::vector<std::uint8_t>& bytes,
                       TTextSink& sink) {
  TBinaryCollection image;
  image.Append(bytes.data(), bytes.size());
  TTextOutput out(sink, false, TTextOutput::kBlockBuffer);
  try {
    form(image, out);
    out.Flush();
  } catch (const Exception& failure) {
    return failure.Message();
  }
  return "";
}

// A long output is written by a helper thread while the next buffers are
// formed: the same bytes; a failed write raises "Disk Full", also when it
// was the last one the helper wrote, and nothing goes out after it.
TEST(Forms, LongOutputsWrittenAside) {
  std::vector<std::uint8_t> bytes(300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  }
  for (TForm form : {WriteHexLines, WriteDecimalList}) {
    const std::string expected = Render(form, bytes, true);
    TFlakySink whole(0);
    EXPECT_EQ(RenderInto(form, bytes, whole), "");
    EXPECT_EQ(whole.received, expected);
    // The stream's last, partial buffer goes out after the helper's.
    for (int failing : {2, whole.deliveries - 1}) {
      TFlakySink sink(failing);
      EXPECT_EQ(RenderInto(form, bytes, sink), "Disk Full") << failing;
      EXPECT_EQ(sink.deliveries, failing) << failing;
      EXPECT_EQ(sink.received, expected.substr(0, sink.received.size()));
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
    EXPECT_EQ(Render(WriteHexLines, std::vector<std::uint8_t>(c.length)),
              c.expected)
        << c.length;
  }
}

TEST(ItemForms, EveryByteValue) {
  for (int v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X ", v);
    EXPECT_EQ(HexItemWithSpace(value), hex);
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
  TRecordingSink console_sink;
  TTextOutput console(console_sink, true, 256);
  WriteHexLines(image, console);
  EXPECT_EQ(console_sink.deliveries,
            (std::vector<std::string>{"0x01 ", "0x02 ", "0x03 ", "0x04 ", "\t",
                                      "0x05 ", "\n"}));

  TRecordingSink file_sink;
  TTextOutput file(file_sink, false, 256);
  WriteHexLines(image, file);
  EXPECT_TRUE(file_sink.deliveries.empty());
}

// Every item of every form leaves at its own end-of-write on a console.
TEST(Forms, PushEachItemOnAConsole) {
  // clang-format off
  const struct {
    TForm form;
    std::vector<std::string> deliveries;
  } cases[] = {
      {WriteDecimalList, {"1", ",2", ",3"}},
      {WriteCharacters, {".", ".", "."}},
      {WriteHexItems, {"0x01 ", "0x02 ", "0x03 "}},
      {WriteBitStrings, {"10000000", "01000000", "11000000"}},
      {WriteBitLines, {"10000000 ", "01000000 ", "11000000 ", "\n"}},
  };
  // clang-format on
  TBinaryCollection image;
  const std::uint8_t bytes[] = {1, 2, 3};
  image.Append(bytes, 3);
  for (const auto& c : cases) {
    TRecordingSink sink;
    TTextOutput console(sink, true, 256);
    c.form(image, console);
    EXPECT_EQ(sink.deliveries, c.deliveries) << c.deliveries[0];
  }
}

}  // namespace
