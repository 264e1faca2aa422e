/*
 * Builds a path from a random 64-bit number, joined from two 32-bit draws, without creating the
 * file.
 */
#include "tests/support/temp_file.h"

#include <cstdint>
#include <random>

std::filesystem::path UniqueTempPath(const std::string& name) {
  std::random_device source;
  const std::uint64_t draw = (std::uint64_t{source()} << 32) | source();
  return std::filesystem::temp_directory_path() /
         ("quarnel-" + std::to_string(draw) + "-" + name);
}
