// The reader's lines of a source, read through one large buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "ucommon/hex_source.h"
#include "ucommon/record_layout.h"

// Of each line only the first kExaminedLength characters are kept; the rest
// is skipped, so a line of any length costs the same memory.
class TLineScanner {
 public:
  // The most bytes asked of the source at a time.
  static constexpr std::size_t kChunk = 256 * 1024;
  // The buffer starts on a page: Linux copies a read of more than 128 KiB
  // into a buffer that does not several times as slowly.
  static constexpr std::align_val_t kAlignment{4096};

  explicit TLineScanner(THexSource& source);

  // The end of the input: no byte left, or the next one is a Ctrl-Z.
  bool AtEnd();

  // The buffered text from the current position on, for the record
  // decoder's fast paths; not empty once AtEnd has said false.
  std::string_view Ahead() const { return {FBuffer.get() + FPos, FEnd - FPos}; }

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

  struct TAlignedDelete {
    void operator()(char* buffer) const {
      ::operator delete[](buffer, kAlignment);
    }
  };

  THexSource& FSource;
  std::unique_ptr<char[], TAlignedDelete> FBuffer;
  std::size_t FPos = 0;
  std::size_t FEnd = 0;
  bool FExhausted = false;
  std::array<char, kExaminedLength> FLine;
  std::size_t FLineLength = 0;
};
