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
#include "runtime/failures.h"
#include "runtime/platform.h"
#include "tests/support/allocation_count.h"
#include "tests/support/reference_hex.h"
#include "tests/support/text_source.h"
#include "ucommon/hex_parts.h"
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
        // Full records to the end, the last without a line end: the second
        // part's room must hold a record that has no line end.
        TFileCase{"full_records_the_last_without_line_end",
                  [] { return Records(3 << 20, 16, "\n") + Record(16, 9); }, ""},
        // The middle falls inside a one-byte record after full records: the
        // first part ends in 14 characters that yield one byte.
        TFileCase{"first_part_ends_in_a_one_byte_record", [] {
                    const std::string full = Records(3 << 19, 16, "\n");
                    return full + Record(1, 4) + "\n" + full;
                  }, ""},
        // No LF near the middle: a long line spans it.
        TFileCase{"long_line_across_the_middle",
                  [] { return Half() + Record(3, 7) + std::string(1 << 20, 'x') +
                              "\n" + Half(); }, ""},
        TFileCase{"cr_only",
                  [] { return Records(2 << 20, 16, "\r") + Records(1 << 20, 2, "\r"); },
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Two parts read at once, from sources that never end early: whatever the
// threads' timing, both parts always run to their end (or failure), so the
// rules that decide which outcome counts are put to the test every time.
// A source serves its text in pieces and may fail its `failing_read`-th
// read (1 for the first) as a read fault.
class TPartSource : public THexSource {
 public:
  // `text` must outlive the source.
  TPartSource(const std::string& text, std::size_t failing_read = 0)
      : FText(text), FFailingRead(failing_read) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (++reads == FFailingRead) {
      RaiseIoFailure(kReadFault, nullptr);
    }
    const std::size_t n = std::min({size, kPiece, FText.size() - FPos});
    std::memcpy(buffer, FText.data() + FPos, n);
    FPos += n;
    return n;
  }
  std::size_t reads = 0;

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  const std::string& FText;
  std::size_t FFailingRead;
  std::size_t FPos = 0;
};

constexpr char kReadFaultMessage[] = "Unknown Run-Time error : 161";

// The Windows builds read with one thread (their 32-bit test emulator
// cannot run two), so there the two parts are not tested.
bool TwoThreads() { return platform::HelperThreadsAllowed(); }

// Loads `first` and `second` as two parts, each with the room that loading
// a file gives it at most. `done` tells whether the load was made, not
// given up; with `failing_allocation`, that allocation of the load fails,
// and `allocation_failed` tells whether it came.
TLoaded InTwoParts(THexSource& first, const std::string& first_text,
                   THexSource& second, const std::string& second_text,
                   bool* done = nullptr, std::size_t failing_allocation = 0,
                   bool* allocation_failed = nullptr) {
  const std::size_t first_room = (first_text.size() / 43 + 1) * 16;
  const std::size_t second_room = (second_text.size() / 43 + 1) * 16;
  TBinaryCollection image;
  image.Reserve(first_room + second_room);
  std::atomic<bool> abandoned{false};
  bool loaded = false;
  std::string message;
  {
    TFailingAllocation fail(failing_allocation);
    try {
      loaded = LoadTwoParts(first, second, first_room, second_room, abandoned,
                            image);
    } catch (const Exception& failure) {
      message = failure.Message();
      loaded = true;
    } catch (const std::bad_alloc&) {
      message = "Out of memory";
      loaded = true;
    }
    if (allocation_failed != nullptr) *allocation_failed = fail.Failed();
  }
  if (done != nullptr) *done = loaded;
  return Loaded(image, message);
}

struct TPartsCase {
  const char* name;
  std::string first, second;
};

void PrintTo(const TPartsCase& c, std::ostream* os) { *os << c.name; }

class LoadTwoPartsTest : public ::testing::TestWithParam<TPartsCase> {};

// The same as reading the two parts as one text.
TEST_P(LoadTwoPartsTest, SameAsReadWhole) {
  if (!TwoThreads()) return;
  const TPartsCase& c = GetParam();
  const reference::TOutcome whole = reference::LoadText(c.first + c.second);
  TPartSource first(c.first), second(c.second);
  const TLoaded loaded = InTwoParts(first, c.first, second, c.second);
  EXPECT_EQ(loaded.message, whole.message);
  EXPECT_TRUE(loaded.bytes == whole.bytes)
      << loaded.bytes.size() << " bytes, not " << whole.bytes.size();
}

const std::string& Part() {
  static const std::string text = Records(1 << 19, 0);
  return text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Parts, LoadTwoPartsTest,
    ::testing::Values(
        TPartsCase{"both_clean", Part(), Part()},
        TPartsCase{"second_fails", Part(), Part() + kBadDigit + Part()},
        TPartsCase{"both_fail_the_first_counts",
                   Part() + kCorrupt + Part(), kBadDigit + Part()},
        TPartsCase{"ctrl_z_in_the_first_second_fails",
                   Part() + "\x1A" + kCorrupt, kBadDigit + Part()},
        TPartsCase{"ctrl_z_ends_the_first_part_exactly",
                   Part() + "\x1A", kBadDigit},
        TPartsCase{"ctrl_z_in_the_second", Part(), Part() + "\x1A" + kBadDigit},
        TPartsCase{"empty_second_part", Part(), ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A read that fails in either part, at every read: the first part's
// failure wins over anything in the second; a failure in the second
// counts when the first ended cleanly; what was loaded before it is kept.
TEST(LoadTwoParts, ReadFailureAtEveryRead) {
  if (!TwoThreads()) return;
  const std::string& text = Part();
  const std::string failing_text = text + kBadDigit;
  const reference::TOutcome whole = reference::LoadText(text + text);
  for (int part = 0; part < 2; ++part) {
    for (std::size_t failing = 1;; ++failing) {
      TPartSource first(text, part == 0 ? failing : 0);
      TPartSource second(failing_text, part == 1 ? failing : 0);
      const TLoaded loaded = InTwoParts(first, text, second, failing_text);
      const std::size_t reads = part == 0 ? first.reads : second.reads;
      if (failing > reads) {
        EXPECT_EQ(loaded.message, kBadDigitMessage);
        break;
      }
      EXPECT_EQ(loaded.message, kReadFaultMessage)
          << "part " << part << ", read " << failing;
      ASSERT_LE(loaded.bytes.size(), whole.bytes.size());
      EXPECT_TRUE(std::equal(loaded.bytes.begin(), loaded.bytes.end(),
                             whole.bytes.begin()))
          << "part " << part << ", read " << failing;
    }
  }
}

// An allocation that fails anywhere: the load is done as it would be, or
// given up before anything was read (the caller then reads the text
// whole), never a crash.
TEST(LoadTwoParts, FailedAllocationAtEveryStep) {
  if (!TwoThreads()) return;
  const std::string& text = Part();
  const reference::TOutcome whole = reference::LoadText(text + text);
  bool failed = true;
  for (std::size_t nth = 1; failed; ++nth) {
    TPartSource first(text), second(text);
    bool done = false;
    const TLoaded loaded =
        InTwoParts(first, text, second, text, &done, nth, &failed);
    if (!done) {
      EXPECT_EQ(first.reads + second.reads, 0u) << nth;
      EXPECT_TRUE(loaded.bytes.empty()) << nth;
      continue;
    }
    EXPECT_EQ(loaded.message, "") << nth;
    EXPECT_TRUE(loaded.bytes == whole.bytes) << nth;
  }
}

// The whole load of a large file under an allocation that fails anywhere:
// the same bytes, or "Out of memory".
TEST(LoadHexFile, FailedAllocationAtEveryStep) {
  const std::string text = Records(3 << 20, 0);
  const reference::TOutcome whole = reference::LoadText(text);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "quarnel-allocations.hex";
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
      EXPECT_TRUE(std::equal(whole.bytes.begin(), whole.bytes.end(),
                             image.Data()))
          << nth;
    } else {
      EXPECT_EQ(message, "Out of memory") << nth;
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
