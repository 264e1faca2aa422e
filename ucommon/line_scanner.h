// The reader's lines of a source, taken piece by piece from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ucommon/hex_source.h"
#include "ucommon/record_layout.h"

// Of each line only the first kExaminedLength characters are kept; the rest
// is skipped, so a line of any length costs the same memory.
class TLineScanner {
 public:
  explicit TLineScanner(THexSource& source);

  // The end of the input: no byte left, or the next one is a Ctrl-Z.
  bool AtEnd();

  // The buffered text from the current position on, for the record
  // decoder's fast paths; not empty once AtEnd has said false.
  std::string_view Ahead() const {
    return {FText.data() + FPos, FText.size() - FPos};
  }

  // Moves past `characters` of that text, which a fast path has decoded.
  void Consume(std::size_t characters) { FPos += characters; }

  // Reads the next line and passes over its line end. The view holds the
  // line's examined part and stays valid until the next call.
  std::string_view ReadLine();

 private:
  bool Refill();
  bool ScanToLineEnd();
  std::size_t FindLineEnd(std::size_t from, std::size_t to) const;
  void PassLineEnd();

  THexSource& FSource;
  std::string_view FText;  // the source's current piece
  std::size_t FPos = 0;
  bool FExhausted = false;
  std::array<char, kExaminedLength> FLine;
  std::size_t FLineLength = 0;
};
