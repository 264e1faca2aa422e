// Loading from a file gives what loading the same text from memory gives:
// the same bytes, the same first failure, the same end at a Ctrl-Z, the same
// bytes kept before a failure, wherever the file's reads end.
#include "ucommon/hex_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "tests/support/allocation_count.h"
#include "tests/support/hex_records.h"
#include "tests/support/reference_hex.h"
#include "tests/support/temp_file.h"
#include "tests/support/text_source.h"
#include "ucommon/hex_reader.h"

namespace {

using hex_records::DataRecord;

// At least `size` characters of records of `count` bytes (0: counts 1 to 16
// in turn), ended by `end`, or by LF, CR LF and CR in turn.
std::string Records(std::size_t size, std::size_t count,
                    const char* end = nullptr) {
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  std::string text;
  for (unsigned i = 0; text.size() < size; ++i) {
    text += DataRecord(count != 0 ? count : 1 + i % 16, i);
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

// In pieces of another size than the file's reads.
TLoaded FromMemory(const std::string& text) {
  TBinaryCollection image;
  TTextSource source(text, 64 * 1024);
  try {
    LoadHexImage(source, image);
  } catch (const Exception& failure) {
    return Loaded(image, failure.Message());
  }
  return Loaded(image, "");
}

TLoaded FromFile(const std::string& text, const std::string& name) {
  const std::filesystem::path path = UniqueTempPath(name + ".hex");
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

// The bytes to expect are worked out by the plain reference reader before
// either load: memory freed by one load and taken by the next may already
// hold the right bytes, hiding bytes that were never written.
TEST_P(LoadHexFileTest, SameAsFromMemory) {
  const TFileCase& c = GetParam();
  const std::string text = c.text();
  const reference::TOutcome expected = reference::LoadText(text);
  ASSERT_EQ(expected.message, c.expected_message);
  const TLoaded file = FromFile(text, c.name);
  EXPECT_EQ(file.message, expected.message);
  ASSERT_EQ(file.bytes.size(), expected.bytes.size());
  EXPECT_TRUE(file.bytes == expected.bytes);
  const TLoaded memory = FromMemory(text);
  EXPECT_EQ(memory.message, expected.message);
  EXPECT_TRUE(memory.bytes == expected.bytes);
}

// Several reads of the file's text, and ends of reads anywhere in a line.
const std::string& Text() {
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
        TFileCase{"mixed_counts_and_line_ends", [] { return Text() + Text(); }, ""},
        TFileCase{"lf_full_records",
                  [] { return Records(3 << 20, 16, "\n"); }, ""},
        TFileCase{"full_then_short_records",
                  [] { return Records(1 << 20, 16) + Records(1 << 20, 1); }, ""},
        TFileCase{"two_failures_the_first_counts",
                  [] { return Text() + kCorrupt + Text() + kBadDigit; },
                  kChecksumMessage},
        TFileCase{"failure_late",
                  [] { return Text() + Text() + kBadDigit + Text(); },
                  kBadDigitMessage},
        TFileCase{"ctrl_z_before_a_failure",
                  [] { return Text() + "\x1A" + kBadDigit + Text(); }, ""},
        TFileCase{"no_final_line_end",
                  [] { return Text() + DataRecord(5, 1); }, ""},
        TFileCase{"full_records_the_last_without_line_end",
                  [] { return Records(3 << 20, 16, "\n") + DataRecord(16, 9); }, ""},
        // A line longer than a read: only its start counts.
        TFileCase{"long_line",
                  [] { return Text() + DataRecord(3, 7) + std::string(1 << 20, 'x') +
                              "\n" + Text(); }, ""},
        // The last read is short, and the bytes an earlier read left behind
        // its end begin a record: the reader must stop at the bytes read.
        // A line of the second read, padded with trailing text, shifts the
        // lines after it so that the file ends where the first read left
        // a record's start; full records run up to the end.
        TFileCase{"stale_bytes_behind_the_last_read", [] {
                    constexpr std::size_t kLine = 44;  // 16 bytes and LF
                    constexpr std::size_t kFirstRead = TInputFile::kReadChunk;
                    std::string text =
                        Records((kFirstRead / kLine + 996) * kLine, 16, "\n");
                    const std::size_t padded = (kFirstRead / kLine + 2) * kLine - 1;
                    text.insert(padded, std::string(kFirstRead % kLine, 'x'));
                    return text;
                  }, ""},
        TFileCase{"cr_only",
                  [] { return Records(2 << 20, 16, "\r") + Records(1 << 20, 2, "\r"); },
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The whole load of a large file under an allocation that fails anywhere:
// the same bytes, or "Out of memory".
TEST(LoadHexFile, FailedAllocationAtEveryStep) {
  const std::string text = Records(3 << 20, 0);
  const reference::TOutcome whole = reference::LoadText(text);
  const std::filesystem::path path = UniqueTempPath("allocations.hex");
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  bool failed = true;
  for (std::size_t nth = 1; failed; ++nth) {
    TBinaryCollection image;
    std::string message;
    {
      TFailingAllocation fail(nth);
      try {
        LoadHexFile(path.string(), image);
      } catch (const Exception& failure) {
        message = failure.Message();
      } catch (const std::bad_alloc&) {
        message = "Out of memory";
      }
      failed = fail.Failed();
    }
    if (message.empty()) {
      EXPECT_EQ(static_cast<std::size_t>(image.Length()), whole.bytes.size());
      EXPECT_TRUE(
          std::equal(whole.bytes.begin(), whole.bytes.end(), image.Data()))
          << nth;
    } else {
      EXPECT_EQ(message, "Out of memory") << nth;
    }
  }
  std::filesystem::remove(path);
}

// The map of a file says why it has no records when the file cannot be
// opened, and maps the records of one that can.
TEST(MapHexFileJson, AFileThatCannotBeOpenedCarriesItsFailure) {
  const std::filesystem::path path = UniqueTempPath("absent.hex");
  const std::string missing = MapHexFileJson(path.string());
  EXPECT_NE(missing.find("\"records\":0,"), std::string::npos) << missing;
  EXPECT_TRUE(missing.ends_with(",\"failure\":\"File not found\"}")) << missing;

  std::ofstream(path, std::ios::binary) << DataRecord(3, 0) << "\n";
  const std::string present = MapHexFileJson(path.string());
  EXPECT_NE(present.find("\"records\":1,"), std::string::npos) << present;
  EXPECT_TRUE(present.ends_with(",\"failure\":\"\"}")) << present;
  std::filesystem::remove(path);
}

}  // namespace
