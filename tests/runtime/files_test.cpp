#include "runtime/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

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

}  // namespace
