#include "runtime/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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
// in order: what was appended after the first piece too (a regular file is
// mapped as far as it reached, then read on from there). On Windows the
// input is held unshared: nobody can append to it meanwhile.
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
#endif

}  // namespace
