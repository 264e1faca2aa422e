#include "ucommon/hex_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "tests/support/hex_records.h"
#include "tests/support/reference_hex.h"
#include "tests/support/text_source.h"

namespace {

const std::string kBadDigitText =
    "Invalid hex data, is file corrupted or invalid?";
// Outcomes of the three fixed reader failures.
const std::string kNotARecord = "error: Invalid hex file or file corrupted";
const std::string kBadDigit = "error: " + kBadDigitText;
const std::string kTooManyBytes = "error: Invalid hex file format";

// The bytes as upper-case hex pairs separated by spaces, or "error: " and
// the message of the failure.
template <class TAction>
std::string Outcome(const TBinaryCollection& bytes, TAction action) {
  try {
    action();
  } catch (const Exception& failure) {
    return "error: " + failure.Message();
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < bytes.Length(); ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string Decode(const std::string& line) {
  TBinaryCollection bytes;
  return Outcome(bytes, [&] { DecodeHexRecord(line, bytes); });
}

std::string Load(const std::string& text, std::size_t piece = 1 << 20) {
  TBinaryCollection image;
  TTextSource source(text, piece);
  return Outcome(image, [&] { LoadHexImage(source, image); });
}

struct TLineCase {
  std::string line;
  std::string expected;
};

void PrintTo(const TLineCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class DecodeHexRecordTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(DecodeHexRecordTest, GivesBytesOrMessage) {
  EXPECT_EQ(Decode(GetParam().line), GetParam().expected) << GetParam().line;
}

const std::string kSixteen = ":10010000214601360121470136007EFE09D2190140";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeHexRecordTest,
    ::testing::Values(
        TLineCase{":0300300002337A1E", "02 33 7A"},
        TLineCase{":0300300002337a1e", "02 33 7A"},
        TLineCase{":0300300002337A1E   and any text", "02 33 7A"},
        TLineCase{kSixteen,
                  "21 46 01 36 01 21 47 01 36 00 7E FE 09 D2 19 01"},
        TLineCase{kSixteen + "ZZ trailing",
                  "21 46 01 36 01 21 47 01 36 00 7E FE 09 D2 19 01"},
        // 17 data bytes with a correct checksum, at full length.
        TLineCase{":110000000000000000000000000000000000000000EF", kTooManyBytes},
        TLineCase{":11ZZ", kTooManyBytes},
        TLineCase{":00000001FF", ""},
        TLineCase{":00ZZ", ""},
        TLineCase{":0", ""},
        TLineCase{":", ""},
        TLineCase{":020000040800F2", "08 00"},
        TLineCase{":04000005000000CD2A", "00 00 00 CD"},
        TLineCase{":0300300002337A1F", "error: Checksum error 0x1E"},
        TLineCase{":01000000FA00", "error: Checksum error 0x5"},
        TLineCase{":0300300002337A", "error: Checksum error 0x1E"},
        TLineCase{":10", "error: Checksum error 0xF0"},
        // A checksum field cut short never passes, even where the missing
        // digits would read as the computed value.
        TLineCase{":01000000FF", "error: Checksum error 0x0"},
        TLineCase{":01000000FF0", "error: Checksum error 0x0"},
        TLineCase{":0100000", "error: Checksum error 0xFF"},
        // A cut-off line's value counts every field that is there: both
        // address bytes, the type, the data bytes present and no more.
        TLineCase{":0312340002337A", "error: Checksum error 0x8"},
        TLineCase{":0200000408", "error: Checksum error 0xF2"},
        TLineCase{":01000000FFF", "error: Checksum error 0x0"},
        TLineCase{":01000000FFZ", kBadDigit},
        TLineCase{":03 0300002337A1E", kBadDigit},
        TLineCase{":0G", kBadDigit},
        TLineCase{":0300300002337A1G", kBadDigit},
        TLineCase{":01000000Z", kBadDigit},
        TLineCase{"", kNotARecord},
        TLineCase{" :0300300002337A1E", kNotARecord},
        TLineCase{"\xEF\xBB\xBF:0300300002337A1E",
                  kNotARecord}));
// clang-format on

// Every non-digit byte in a data field is refused, whatever its value.
TEST(DecodeHexRecord, RefusesEveryNonDigitByte) {
  const std::string digits = "0123456789ABCDEFabcdef";
  for (int c = 0; c < 256; ++c) {
    if (digits.find(static_cast<char>(c)) != std::string::npos) continue;
    std::string line = ":0300300002337A1E";
    line[11] = static_cast<char>(c);
    EXPECT_EQ(Decode(line), kBadDigit) << c;
  }
}

TEST(DecodeHexRecord, StartsEmptyOnEveryCall) {
  TBinaryCollection bytes;
  DecodeHexRecord(":0300300002337A1E", bytes);
  DecodeHexRecord(":020000040800F2", bytes);
  ASSERT_EQ(bytes.Length(), 2);
  EXPECT_EQ(bytes[0], 0x08);
  DecodeHexRecord(":00000001FF", bytes);
  EXPECT_EQ(bytes.Length(), 0);
}

struct THexStrCase {
  std::string text;
  std::int64_t value;
};

TEST(HexStrToInt, Values) {
  // clang-format off
  const THexStrCase cases[] = {
      {"", 0},
      {"ff", 255},
      {"FFFF", 65535},
      {"0a", 10},
      {"123456789ABCDEF0", 0x123456789ABCDEF0},
      {"F123456789ABCDEF01", 0x23456789ABCDEF01},  // the last 16 digits
  };
  // clang-format on
  for (const THexStrCase& c : cases)
    EXPECT_EQ(HexStrToInt(c.text), c.value) << c.text;
}

TEST(HexStrToInt, RefusesNonDigit) {
  try {
    HexStrToInt("1G");
    FAIL() << "no failure";
  } catch (const Exception& failure) {
    EXPECT_EQ(failure.Message(), kBadDigitText);
  }
}

struct TFileCase {
  const char* name;
  std::string text;
  std::string expected;
};

void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.name; }

class LoadHexImageTest : public ::testing::TestWithParam<TFileCase> {};

// Each file gives the same outcome whatever the chunk borders are.
TEST_P(LoadHexImageTest, GivesImageOrMessage) {
  const TFileCase& c = GetParam();
  // 17 and 18: the first record (kA) ends exactly at a read's end, and the
  // next line starts exactly at one.
  for (std::size_t piece :
       {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}, std::size_t{7},
        std::size_t{16}, std::size_t{17}, std::size_t{18}}) {
    EXPECT_EQ(Load(c.text, piece), c.expected) << c.name << " piece " << piece;
  }
}

const std::string kA = ":0300300002337A1E";  // 02 33 7A
const std::string kB = ":020000040800F2";    // 08 00
const std::string kEof = ":00000001FF";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, LoadHexImageTest,
    ::testing::Values(
        TFileCase{"empty", "", ""},
        TFileCase{"ctrl_z_first", "\x1A" + kA + "\n", ""},
        TFileCase{"lf", kA + "\n" + kB + "\n", "02 33 7A 08 00"},
        TFileCase{"cr", kA + "\r" + kB + "\r", "02 33 7A 08 00"},
        TFileCase{"crlf", kA + "\r\n" + kB + "\r\n", "02 33 7A 08 00"},
        TFileCase{"mixed", kA + "\r" + kB + "\n" + kA + "\r\n", "02 33 7A 08 00 02 33 7A"},
        TFileCase{"no_final_line_end", kA + "\n" + kB, "02 33 7A 08 00"},
        TFileCase{"after_eof_record", kA + "\n" + kEof + "\n" + kB + "\n",
                  "02 33 7A 08 00"},
        // Addresses do not place records: descending and overlapping alike.
        TFileCase{"by_file_order", ":0100100011DE\n:0100000022DD\n:0100000033CC\n",
                  "11 22 33"},
        TFileCase{"second_line_end_at_end", kA + "\n\n", kNotARecord},
        TFileCase{"lf_then_cr", kA + "\n\r" + kB + "\n", kNotARecord},
        TFileCase{"only_line_end", "\r\n", kNotARecord},
        TFileCase{"failure_keeps_earlier", kA + "\n:0300300002337A1F\n" + kB + "\n",
                  "error: Checksum error 0x1E"},
        TFileCase{"ctrl_z_after_checksum", kA + "\x1A" + kB + "\n", "02 33 7A"},
        TFileCase{"ctrl_z_after_line_end", kA + "\r\n\x1A" + "garbage", "02 33 7A"},
        // Cut inside the data field: the shortened line is decoded.
        TFileCase{"ctrl_z_in_field", ":03003000023\x1A" "37A1E\n",
                  "error: Checksum error 0xC8"},
        TFileCase{"long_line", kA + std::string(100000, 'x') + "\n" + kB,
                  "02 33 7A 08 00"},
        TFileCase{"long_line_ctrl_z", kA + std::string(5000, 'x') + "\x1A" + kB,
                  "02 33 7A"},
        TFileCase{"long_line_cr", kA + std::string(5000, 'x') + "\r" + kB,
                  "02 33 7A 08 00"},
        // A count of 16 on a line that carries fewer characters is a cut-off
        // line, also where the usual record is decoded in place.
        TFileCase{"count_16_cut_short", ":100000000102030405060708CC\n",
                  "error: Checksum error 0x0"},
        TFileCase{"count_17_full_length",
                  ":110000000000000000000000000000000000000000EF\n",
                  kTooManyBytes}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Runs of full records are decoded many at a time: a record of a run that
// fails must fail as it does alone, with the bytes of the records before it
// kept, wherever it stands in the run.
TEST(LoadHexImage, FailureInsideARunOfFullRecords) {
  const std::string kTwo =
      ":100100002122232425262728292A2B2C2D2E2F3067\n"
      ":100110004142434445464748494A4B4C4D4E4F5058\n"
      ":00000001FF\n";
  TBinaryCollection two;
  TTextSource two_source(kTwo);
  try {
    LoadHexImage(two_source, two);
    ADD_FAILURE() << "a wrong checksum passed";
  } catch (const Exception& failure) {
    EXPECT_EQ(failure.Message(), "Checksum error 0x57");
  }
  EXPECT_EQ(two.Length(), 16);

  constexpr int kRecords = 40;
  for (int bad : {0, 1, kRecords / 2, kRecords - 1}) {
    for (const bool wrong_digit : {false, true}) {
      std::string text, line, expected;
      for (int i = 0; i < kRecords; ++i) {
        line = hex_records::DataRecord(16, 0x100 + i);
        if (i == bad) {
          if (wrong_digit) {
            line[9 + 2 * (i % 16)] = 'G';
            expected = kBadDigitText;
          } else {
            expected = "Checksum error 0x" + line.substr(41, 2);
            if (expected.end()[-2] == '0')
              expected.erase(expected.size() - 2, 1);
            line[42] = line[42] == '0' ? '1' : '0';
          }
        }
        text += line + "\n";
      }
      text += ":00000001FF\n";
      TBinaryCollection image;
      TTextSource source(text);
      std::string message;
      try {
        LoadHexImage(source, image);
      } catch (const Exception& failure) {
        message = failure.Message();
      }
      EXPECT_EQ(message, expected)
          << "record " << bad << (wrong_digit ? ", digit" : "");
      EXPECT_EQ(image.Length(), 16 * bad) << "record " << bad;
    }
  }
}

TEST(LoadHexImage, ImageKeepsRecordsBeforeFailure) {
  TBinaryCollection image;
  const std::string text = kA + "\n" + kB + "\n:0100\n";
  TTextSource source(text);
  EXPECT_THROW(LoadHexImage(source, image), Exception);
  EXPECT_EQ(image.Length(), 5);
}

// A read that fails at any read of a text of many pieces: the read fault's
// message, and the image keeps a true prefix of the bytes.
TEST(LoadHexImage, ReadFailureAtEveryRead) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += kSixteen + "\n" + kA + "\r\n";
  const reference::TOutcome whole = reference::LoadText(text);
  for (std::size_t failing = 1;; ++failing) {
    TBinaryCollection image;
    TTextSource source(text, 4096, failing);
    std::string message;
    try {
      LoadHexImage(source, image);
    } catch (const Exception& failure) {
      message = failure.Message();
    }
    if (failing > source.Reads()) {
      EXPECT_EQ(message, "");
      break;
    }
    EXPECT_EQ(message, "Unknown Run-Time error : 161") << "read " << failing;
    ASSERT_LE(static_cast<std::size_t>(image.Length()), whole.bytes.size());
    EXPECT_TRUE(std::equal(image.Data(), image.Data() + image.Length(),
                           whole.bytes.begin()))
        << "read " << failing;
  }
}

// A source that reports its end once and would deliver more afterwards:
// reading stops at the first end.
class TStutterSource : public THexSource {
 public:
  std::string_view Next() override {
    ++FCalls;
    return FCalls == 1 ? FA : FCalls == 2 ? std::string_view() : FB;
  }

 private:
  const std::string FA = kA + "\n";
  const std::string FB = kB + "\n";
  int FCalls = 0;
};

TEST(LoadHexImage, StopsAtTheFirstEnd) {
  TBinaryCollection image;
  TStutterSource source;
  LoadHexImage(source, image);
  EXPECT_EQ(Outcome(image, [] {}), "02 33 7A");
}

// The image holds only the file's bytes, whatever it held before.
TEST(LoadHexImage, StartsEmpty) {
  TBinaryCollection image;
  const std::uint8_t old_bytes[] = {1, 2, 3};
  image.Append(old_bytes, 3);
  const std::string text = kB + "\n";
  TTextSource source(text);
  LoadHexImage(source, image);
  EXPECT_EQ(Outcome(image, [] {}), "08 00");
}

// Every record, short or full, is decoded into room for a full one: past a
// growth border a short record must not leave too little room for the next
// (the sanitizers see an overrun).
TEST(LoadHexImage, RoomForAFullRecordAfterAShortOne) {
  std::string text;
  for (int i = 0; i < 255; ++i) text += kSixteen + "\n";
  text += ":0100000011EE\n" + kSixteen + "\n";
  TBinaryCollection image;
  TTextSource source(text);
  LoadHexImage(source, image);
  ASSERT_EQ(image.Length(), 255 * 16 + 1 + 16);
  EXPECT_EQ(image[255 * 16], 0x11);
  EXPECT_EQ(image[255 * 16 + 16], 0x01);
}

// Within a full record's room of the largest length a record is decoded
// aside and appended by its true size: the image holds exactly the bytes of
// the records, never room of its own left as it was. One byte too many is
// refused, the records before it kept, also where a reserve larger than
// the largest length was asked for first (it gives no room beyond it).
TEST(LoadHexImage, NearTheLargestLengthRecordsAreAppendedByTheirSize) {
  constexpr TBinaryCollection::TLength kLargest = 40;
  const struct {
    std::vector<std::size_t> counts;
    bool fits;
  } cases[] = {
      {{16, 16, 5}, true},     {{16, 16, 8}, true},  {{5, 16, 16, 3}, true},
      {{16, 16, 7, 1}, true},  {{16, 16, 9}, false}, {{16, 16, 8, 1}, false},
      {{5, 16, 16, 4}, false},
  };
  for (const auto& c : cases) {
    std::string text;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      text +=
          hex_records::DataRecord(c.counts[i], 3 + static_cast<unsigned>(i)) +
          "\n";
      if (c.fits || i + 1 < c.counts.size()) kept += c.counts[i];
    }
    for (const std::uint64_t reserve : {0, 100}) {
      TBinaryCollection image(kLargest);
      image.Reserve(reserve);
      TTextSource source(text);
      const std::string outcome =
          Outcome(image, [&] { LoadHexImage(source, image); });
      const std::string whole = Load(text);
      if (c.fits) {
        EXPECT_EQ(outcome, whole) << text << reserve;
      } else {
        EXPECT_EQ(outcome, "error: Out of memory") << text << reserve;
        // Each byte shows as two digits and a space.
        EXPECT_EQ(Outcome(image, [] {}), whole.substr(0, 3 * kept - 1))
            << text << reserve;
      }
    }
  }
}

// Runs of usual records are decoded many at a time; what ends a run there
// must be what ends a record anywhere: a count of 0x11 to 0x1F on a line
// of a 16-byte record's length is refused, and a Ctrl-Z straight after a
// record's checksum ends the input.
TEST(LoadHexImage, RunsOfRecordsEndWhereRecordsDo) {
  std::string run;
  for (int i = 0; i < 40; ++i) run += kSixteen + "\n";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int low = 1; low < 16; ++low) {
    // Its checksum holds for its count: only the count is wrong.
    const unsigned checksum = (0x40u - low) & 0xFF;
    const std::string too_many =
        ":1" + std::string(1, kDigits[low]) + kSixteen.substr(3, 38) +
        kDigits[checksum >> 4] + kDigits[checksum & 15] + "\n";
    EXPECT_EQ(Load(run + too_many + run), kTooManyBytes) << too_many;
  }
  TBinaryCollection image;
  const std::string text = run + kSixteen + "\x1A" + run;
  TTextSource source(text);
  LoadHexImage(source, image);
  EXPECT_EQ(image.Length(), 41 * 16);
}

TEST(LoadHexImage, LargeImageCrossesChunks) {
  // 20000 sixteen-byte records: more than one read buffer of text.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += kSixteen + "\r\n";
  TBinaryCollection image;
  TTextSource source(text);
  LoadHexImage(source, image);
  ASSERT_EQ(image.Length(), 20000 * 16);
  EXPECT_EQ(image[16 * 19999 + 15], 0x01);
  EXPECT_EQ(image[16 * 12345], 0x21);
}

}  // namespace

namespace {

// The reference's outcome in the form of Outcome() above.
std::string ReferenceDecode(const std::string& line) {
  const reference::TOutcome outcome = reference::DecodeLine(line);
  if (!outcome.ok) return "error: " + outcome.message;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < outcome.bytes.size(); ++i) {
    if (i > 0) text += ' ';
    text += kDigits[outcome.bytes[i] >> 4];
    text += kDigits[outcome.bytes[i] & 15];
  }
  return text;
}

// Every byte value at every position of records of several counts, the
// usual 16 among them, decodes as the reference says, alone and in a file.
TEST(DecodeHexRecord, AgreesWithReferenceOnEveryCorruption) {
  const std::string records[] = {
      kSixteen,
      std::string(":10FFF000aBcDeF0123456789abcdef0123456789") + "81",
      ":0300300002337A1E",
      ":08000000FFFFFFFFFFFFFFFF00",
  };
  for (const std::string& original : records) {
    ASSERT_EQ(ReferenceDecode(original).substr(0, 5) == "error", false)
        << original;
    for (std::size_t at = 0; at < original.size(); ++at) {
      for (int c = 0; c < 256; ++c) {
        std::string line = original;
        line[at] = static_cast<char>(c);
        const std::string expected = ReferenceDecode(line);
        ASSERT_EQ(Decode(line), expected)
            << original << " at " << at << " byte " << c;
        if (c == '\n' || c == '\r' || c == 26) continue;  // would end the line
        ASSERT_EQ(Load(line + "\r\n"), expected)
            << original << " at " << at << " byte " << c;
      }
    }
  }
}

}  // namespace
