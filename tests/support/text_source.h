// A hex source over a text held in memory, for tests, fuzzing and
// benchmarks: it can serve the text in pieces, so that piece borders fall
// anywhere, and fail a chosen piece as a read fault.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

#include "ucommon/hex_source.h"

class TTextSource : public THexSource {
 public:
  static constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

  // `text` must outlive the source. Each piece holds at most `piece` bytes;
  // piece number `failing_read` (1 for the first, 0 for none) raises the
  // read fault instead.
  explicit TTextSource(std::string_view text, std::size_t piece = kWhole,
                       std::size_t failing_read = 0);

  std::string_view Next() override;

  // How many pieces were asked for, the failing one included.
  std::size_t Reads() const { return FReads; }

 private:
  std::string_view FText;
  std::size_t FPiece;
  std::size_t FFailingRead;
  std::size_t FReads = 0;
};
