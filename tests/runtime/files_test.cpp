#include "runtime/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runtime/exceptions.h"
#include "tests/support/temp_file.h"

namespace {

// The size of a file past 4 GiB survives a 32-bit build's size types: it
// decides how much room the image is given before reading.
TEST(TInputFile, SizeHintPastFourGiB) {
  const std::filesystem::path path = UniqueTempPath("size-hint.hex");
  std::ofstream(path).put(':');
  constexpr std::uint64_t kSize = (std::uint64_t{5} << 30) + 3;
  std::filesystem::resize_file(path, kSize);  // sparse: costs no space
  {
    TInputFile file(path.string());
    EXPECT_EQ(file.SizeHint(), kSize);
    file.Close();
  }
  std::filesystem::remove(path);
}

// Everything the file holds when each piece is asked for is read, once and
// in order: what was appended after the first piece too. On Windows the
// input is held unshared: nobody can append to it, or cut it, meanwhile.
#if !defined(_WIN32)
TEST(TInputFile, ReadsWhatWasAppendedMeanwhile) {
  const std::filesystem::path path = UniqueTempPath("growing.hex");
  std::ofstream(path, std::ios::binary) << "first";
  std::string read;
  {
    TInputFile file(path.string());
    read += file.Next();
    ASSERT_TRUE(std::ofstream(path, std::ios::binary | std::ios::app)
                << "-second");
    for (std::string_view piece; !(piece = file.Next()).empty();) read += piece;
    file.Close();
  }
  EXPECT_EQ(read, "first-second");
  std::filesystem::remove(path);
}

// A file cut short after its first piece was read ends as a failed read,
// wherever the cut falls: inside what was read, where the next piece would
// start, or further on, at a line end. Nothing shorter is ever taken for
// the whole file.
TEST(TInputFile, ACutFileFailsAsAFailedRead) {
  constexpr std::size_t kChunk = TInputFile::kReadChunk;
  const struct {
    const char* where;
    std::size_t keep;
  } cuts[] = {
      {"inside the piece read", kChunk / 2},
      {"at the next piece's start", kChunk},
      {"at a later line end", 2 * kChunk + 43},
      {"by its last byte", 3 * kChunk - 1},
  };
  const std::filesystem::path path = UniqueTempPath("shrinking.hex");
  for (const auto& cut : cuts) {
    std::ofstream(path, std::ios::binary) << std::string(3 * kChunk, '\n');
    TInputFile file(path.string());
    ASSERT_EQ(file.Next().size(), kChunk);
    std::filesystem::resize_file(path, cut.keep);
    std::string message;
    try {
      while (!file.Next().empty()) {
      }
    } catch (const Exception& failure) {
      message = failure.Message();
    }
    EXPECT_EQ(message, "Unknown Run-Time error : 161") << cut.where;
    file.Close();
  }
  std::filesystem::remove(path);
}
#endif

}  // namespace
