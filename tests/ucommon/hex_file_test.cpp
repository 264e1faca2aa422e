// Loading from a file gives what loading the same text from memory gives,
// also where a large file is read in two parts at once: the same bytes, the
// same first failure, the same end at a Ctrl-Z, the same bytes kept before a
// failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "tests/support/text_source.h"
#include "ucommon/hex_reader.h"

namespace {

// A valid record of `count` bytes (1 to 16), its data made from `seed`.
std::string Record(std::size_t count, unsigned seed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<unsigned> fields = {static_cast<unsigned>(count),
                                  seed >> 8 & 0xFF, seed & 0xFF, 0};
  for (std::size_t i = 0; i < count; ++i)
    fields.push_back((seed * 7 + i * 31) & 0xFF);
  unsigned sum = 0;
  for (unsigned f : fields) sum += f;
  fields.push_back((0u - sum) & 0xFF);
  std::string text = ":";
  for (unsigned f : fields) {
    text += kDigits[f >> 4];
    text += kDigits[f & 15];
  }
  return text;
}

// At least `size` characters of records of `count` bytes (0: counts 1 to 16
// in turn), ended by `end`, or by LF, CR LF and CR in turn.
std::string Records(std::size_t size, std::size_t count,
                    const char* end = nullptr) {
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  std::string text;
  for (unsigned i = 0; text.size() < size; ++i) {
    text += Record(count != 0 ? count : 1 + i % 16, i);
    text += end != nullptr ? end : kEnds[i % 3];
  }
  return text;
}

struct TLoaded {
  std::string message;  // empty when the load passed
  std::vector<std::uint8_t> bytes;
};

TLoaded Loaded(const TBinaryCollection& image, const std::string& message) {
  return {message, std::vector<std::uint8_t>(image.Data(),
                                             image.Data() + image.Length())};
}

TLoaded FromMemory(const std::string& text) {
  TBinaryCollection image;
  TTextSource source(text);
  try {
    LoadHexImage(source, image);
  } catch (const Exception& failure) {
    return Loaded(image, failure.Message());
  }
  return Loaded(image, "");
}

// `name` keeps the files of cases run at once apart.
TLoaded FromFile(const std::string& text, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quarnel-" + name + ".hex");
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  TBinaryCollection image;
  std::string message;
  try {
    LoadHexFile(path.string(), image);
  } catch (const Exception& failure) {
    message = failure.Message();
  }
  std::filesystem::remove(path);
  return Loaded(image, message);
}

// Texts are made when their case runs: they are megabytes each.
struct TFileCase {
  const char* name;
  std::string (*text)();
  const char* expected_message;
};

void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.name; }

class LoadHexFileTest : public ::testing::TestWithParam<TFileCase> {};

TEST_P(LoadHexFileTest, SameAsFromMemory) {
  const TFileCase& c = GetParam();
  const std::string text = c.text();
  const TLoaded memory = FromMemory(text);
  ASSERT_EQ(memory.message, c.expected_message);
  const TLoaded file = FromFile(text, c.name);
  EXPECT_EQ(file.message, memory.message);
  ASSERT_EQ(file.bytes.size(), memory.bytes.size());
  EXPECT_TRUE(file.bytes == memory.bytes);
}

// Above the size from which a file is read in two parts, when doubled.
const std::string& Half() {
  static const std::string text = Records(3 << 19, 0);
  return text;
}
const std::string kCorrupt = ":0300300002337A1F\n";  // checksum 0x1E
const std::string kBadDigit = ":03003000023X7A1E\n";
const char kChecksumMessage[] = "Checksum error 0x1E";
const char kBadDigitMessage[] =
    "Invalid hex data, is file corrupted or invalid?";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, LoadHexFileTest,
    ::testing::Values(
        TFileCase{"mixed_counts_and_line_ends", [] { return Half() + Half(); }, ""},
        // Long lines first (only a line's start counts) leave a gap behind
        // the first part's bytes wider than the steps in which the second
        // part moves down, and the second part is longer than the gap.
        TFileCase{"sparse_then_dense", [] {
                    std::string text;
                    for (unsigned i = 0; text.size() < (6u << 20); ++i) {
                      text += Record(1, i) + std::string(2000, 'x') + "\n";
                    }
                    for (int i = 0; i < 6; ++i) text += Half();
                    return text;
                  }, ""},
        // The first part's bytes fill its room exactly: no move at all.
        TFileCase{"lf_full_records",
                  [] { return Records(3 << 20, 16, "\n"); }, ""},
        // The first part ends just after a short record that fills the last
        // bytes of its room (the split falls inside that line).
        TFileCase{"first_room_filled_by_a_short_record", [] {
                    const std::string full = Records(1 << 20, 16, "\n");
                    return full + Record(5, 3) + "\n" + full + ":00000001FF\n";
                  }, ""},
        TFileCase{"full_then_short_records",
                  [] { return Records(1 << 20, 16) + Records(1 << 20, 1); }, ""},
        TFileCase{"failures_in_both_halves",
                  [] { return Half() + kCorrupt + Half() + kBadDigit + Half(); },
                  kChecksumMessage},
        // The second part fails at once, long before the first.
        TFileCase{"failure_at_the_end_of_the_first_half",
                  [] { return Half() + kCorrupt + std::string(60, '\n') + Half(); },
                  kChecksumMessage},
        TFileCase{"failure_in_the_second_half",
                  [] { return Half() + Half() + kBadDigit + Half(); },
                  kBadDigitMessage},
        TFileCase{"ctrl_z_in_the_first_half",
                  [] { return Half() + "\x1A" + kBadDigit + Half() + Half(); }, ""},
        TFileCase{"ctrl_z_in_the_second_half",
                  [] { return Half() + Half() + Half() + "\x1A" + kBadDigit; }, ""},
        TFileCase{"no_final_line_end",
                  [] { return Half() + Half() + Record(5, 1); }, ""},
        // No LF near the middle: a long line spans it.
        TFileCase{"long_line_across_the_middle",
                  [] { return Half() + Record(3, 7) + std::string(1 << 20, 'x') +
                              "\n" + Half(); }, ""},
        TFileCase{"cr_only",
                  [] { return Records(2 << 20, 16, "\r") + Records(1 << 20, 2, "\r"); },
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
