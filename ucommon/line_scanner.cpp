#include "ucommon/line_scanner.h"

#include <bit>
#include <cstring>

#include "ucommon/vector_kernel.h"

namespace {

constexpr std::array<bool, 256> kIsLineEnd = [] {
  std::array<bool, 256> table{};
  table['\n'] = table['\r'] = table[static_cast<unsigned char>(kCtrlZ)] = true;
  return table;
}();

bool IsLineEnd(char c) { return kIsLineEnd[static_cast<unsigned char>(c)]; }

// The lane of the first set byte of eight lanes, lane 0 first in memory.
int FirstSetLane(std::uint64_t lanes) {
  return (std::endian::native == std::endian::little
              ? std::countr_zero(lanes)
              : std::countl_zero(lanes)) /
         8;
}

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

// Sixteen characters at a time: one pass finds the first of the three
// line-end characters, where a library search would take one pass each.
std::size_t TLineScanner::FindLineEnd(std::size_t from, std::size_t to) const {
  using vector_kernel::TBytes;
  const char* base = FText.data();
  for (; to - from >= sizeof(TBytes); from += sizeof(TBytes)) {
    const TBytes c = vector_kernel::Load(base + from);
    const auto hit =
        reinterpret_cast<TBytes>((c == '\n') | (c == '\r') | (c == kCtrlZ));
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    if (halves[0] != 0) return from + FirstSetLane(halves[0]);
    if (halves[1] != 0) return from + 8 + FirstSetLane(halves[1]);
  }
  while (from < to && !IsLineEnd(base[from])) ++from;
  return from;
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
