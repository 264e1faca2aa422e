// The formats of a conversion: the value that selects one, the third
// arguments that choose it, and its console layout and file writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ucommon/binary_collection.h"
#include "ucommon/renderers.h"

enum TOutputFormat : std::int32_t {
  ofBinary = 0,  // hex items on the console, raw bytes in a file
  ofText = 1,    // characters on the console, hex items in a file
  of8Bit = 2,    // bit strings, least significant bit first
  ofCsv = 3,     // decimal values separated by commas
};

// One more than the largest value above: a value added there needs a row.
inline constexpr std::size_t kFormatCount = 4;

struct TFormatRow {
  TOutputFormat format;
  // The third arguments that choose it; only an exact, case-sensitive
  // match counts.
  std::array<std::string_view, 2> spellings;
  void (*print)(const TBinaryCollection& image);
  void (*save)(const TBinaryCollection& image, const std::string& path);
};

// In the order in which a third argument is tested against them.
inline constexpr std::array<TFormatRow, kFormatCount> kOutputFormats{{
    {ofBinary, {"-b", "b"}, PrintAsHex, SaveAsBinary},
    {ofText, {"-t", "t"}, PrintAsText, SaveAsHexText},
    {ofCsv, {"-c", "c"}, PrintAsCsv, SaveAsCsv},
    {of8Bit, {"-8", "8"}, PrintAs8Bit, SaveAs8Bit},
}};

// Every value from 0 to kFormatCount - 1 has exactly one row.
static_assert([] {
  std::array<int, kFormatCount> rows{};
  for (const TFormatRow& row : kOutputFormats) {
    if (row.format < 0 || static_cast<std::size_t>(row.format) >= kFormatCount)
      return false;
    ++rows[static_cast<std::size_t>(row.format)];
  }
  for (int count : rows) {
    if (count != 1) return false;
  }
  return true;
}());

// The row that `argument` chooses, or null when it chooses none.
const TFormatRow* FindFormat(std::string_view argument);

// The row of `format`.
const TFormatRow& FormatRow(TOutputFormat format);
