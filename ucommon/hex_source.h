// Where the hex reader takes its text from.
#pragma once

#include <cstddef>

class THexSource {
 public:
  virtual ~THexSource() = default;
  // Reads at most `size` bytes; returns 0 at the end of the input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};
