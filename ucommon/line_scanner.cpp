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

TLineScanner::TLineScanner(THexSource& source) : FSource(source) {}

bool TLineScanner::AtEnd() {
  if (FPos == FText.size() && !Refill()) return true;
  return FText[FPos] == kCtrlZ;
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
  FText = FSource.Next();
  FExhausted = FText.empty();
  return !FExhausted;
}

// Moves to the line end within the buffer, keeping what may be examined.
// Returns false when the buffer ran out first.
bool TLineScanner::ScanToLineEnd() {
  const std::size_t end = FText.size();
  while (FPos < end && FLineLength < kExaminedLength) {
    const char c = FText[FPos];
    if (IsLineEnd(c)) return true;
    FLine[FLineLength++] = c;
    ++FPos;
  }
  if (FPos == end) return false;
  FPos = FindLineEnd(FPos, end);
  return FPos < end;
}

std::size_t TLineScanner::FindLineEnd(std::size_t from, std::size_t to) const {
  const char* base = FText.data();
  for (char end : {'\n', '\r', kCtrlZ}) {
    if (const void* hit = std::memchr(base + from, end, to - from)) {
      to = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    }
  }
  return to;
}

// LF, CR or CR LF is one line end. A Ctrl-Z stays, for AtEnd to see.
void TLineScanner::PassLineEnd() {
  if (FPos == FText.size()) return;
  const char c = FText[FPos];
  if (c == '\n') {
    ++FPos;
  } else if (c == '\r') {
    ++FPos;
    if ((FPos < FText.size() || Refill()) && FText[FPos] == '\n') ++FPos;
  }
}
