// A hex source over a text held elsewhere, for tests and benchmarks.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "ucommon/hex_reader.h"

class TTextSource : public THexSource {
 public:
  // `text` must outlive the source.
  explicit TTextSource(const std::string& text) : FText(text) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, FText.size() - FPos);
    std::memcpy(buffer, FText.data() + FPos, n);
    FPos += n;
    return n;
  }

 private:
  const std::string& FText;
  std::size_t FPos = 0;
};
