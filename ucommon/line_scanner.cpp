#include "ucommon/line_scanner.h"

#include <cstring>

namespace {

constexpr std::array<bool, 256> kIsLineEnd = [] {
  std::array<bool, 256> table{};
  table['\n'] = table['\r'] = table[static_cast<unsigned char>(kCtrlZ)] = true;
  return table;
}();

bool IsLineEnd(char c) { return kIsLineEnd[static_cast<unsigned char>(c)]; }

}  // namespace

TLineScanner::TLineScanner(THexSource& source)
    : FSource(source),
      FBuffer(static_cast<char*>(::operator new[](kChunk, kAlignment))) {}

bool TLineScanner::AtEnd() {
  if (FPos == FEnd && !Refill()) return true;
  return FBuffer[FPos] == kCtrlZ;
}

std::string_view TLineScanner::ReadLine() {
  FLineLength = 0;
  while (!ScanToLineEnd()) {
    if (!Refill()) break;  // the last line has no line end
  }
  PassLineEnd();
  return {FLine.data(), FLineLength};
}

bool TLineScanner::Refill() {
  if (FExhausted) return false;
  FPos = 0;
  FEnd = FSource.Read(FBuffer.get(), kChunk);
  FExhausted = FEnd == 0;
  return !FExhausted;
}

// Moves to the line end within the buffer, keeping what may be examined.
// Returns false when the buffer ran out first.
bool TLineScanner::ScanToLineEnd() {
  while (FPos < FEnd && FLineLength < kExaminedLength) {
    const char c = FBuffer[FPos];
    if (IsLineEnd(c)) return true;
    FLine[FLineLength++] = c;
    ++FPos;
  }
  if (FPos == FEnd) return false;
  FPos = FindLineEnd(FPos, FEnd);
  return FPos < FEnd;
}

std::size_t TLineScanner::FindLineEnd(std::size_t from, std::size_t to) const {
  const char* base = FBuffer.get();
  for (char end : {'\n', '\r', kCtrlZ}) {
    if (const void* hit = std::memchr(base + from, end, to - from)) {
      to = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    }
  }
  return to;
}

// LF, CR or CR LF is one line end. A Ctrl-Z stays, for AtEnd to see.
void TLineScanner::PassLineEnd() {
  if (FPos == FEnd) return;
  const char c = FBuffer[FPos];
  if (c == '\n') {
    ++FPos;
  } else if (c == '\r') {
    ++FPos;
    if ((FPos < FEnd || Refill()) && FBuffer[FPos] == '\n') ++FPos;
  }
}
