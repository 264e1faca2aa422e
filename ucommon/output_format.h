// The formats of a conversion: the value that selects one, the third
// arguments that choose it, what the usage text says of it, and its console
// layout and file writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "ucommon/binary_collection.h"
#include "ucommon/renderers.h"
#include "ucommon/text_forms.h"

enum TOutputFormat : std::int32_t {
  ofBinary = 0,  // hex items on the console, raw bytes in a file
  ofText = 1,    // characters on the console, hex items in a file
  of8Bit = 2,    // bit strings, least significant bit first
  ofCsv = 3,     // decimal values separated by commas
};

struct TFormatRow {
  TOutputFormat format;
  // The third arguments that choose it; only an exact, case-sensitive
  // match counts. The usage text names the first.
  std::array<std::string_view, 2> spellings;
  // What the usage text says of it.
  std::string_view description;
  // The text form of its console layout, and of its file (null: the file
  // holds the raw bytes).
  const TTextForm* screen;
  const TTextForm* file;
  // Its console renderer and file writer, which write those forms.
  void (*print)(const TBinaryCollection& image);
  void (*save)(const TBinaryCollection& image, const std::string& path);
};

// In the order of the usage text. A third argument is tested against the
// rows in turn; no spelling stands in two rows, so the order decides
// nothing else.
inline constexpr TFormatRow kOutputFormats[] = {
    {ofBinary,
     {"-b", "b"},
     "Binary/Numerical output",
     &kHexLines,
     nullptr,
     PrintAsHex,
     SaveAsBinary},
    {ofText,
     {"-t", "t"},
     "Text output",
     &kCharacterLine,
     &kHexItems,
     PrintAsText,
     SaveAsHexText},
    {of8Bit,
     {"-8", "8"},
     "8bit binary output",
     &kBitLines,
     &kBitStrings,
     PrintAs8Bit,
     SaveAs8Bit},
    {ofCsv,
     {"-c", "c"},
     "CSV numerical output",
     &kDecimalLine,
     &kDecimalList,
     PrintAsCsv,
     SaveAsCsv},
};

inline constexpr std::size_t kFormatCount = std::size(kOutputFormats);

// Whether `value` is one of TOutputFormat's: a switch over them all, so a
// value added to the enumeration fails the build (-Werror=switch) until it
// is named here, and then the check below until it has its row.
constexpr bool IsFormatValue(std::int32_t value) {
  switch (static_cast<TOutputFormat>(value)) {
    case ofBinary:
    case ofText:
    case of8Bit:
    case ofCsv:
      return true;
  }
  return false;
}

// The values are 0 to kFormatCount - 1, each with exactly one row, every
// value has its row, and no spelling chooses two rows.
static_assert([] {
  for (std::int32_t value = -64; value < 64; ++value) {
    if (IsFormatValue(value) &&
        (value < 0 || static_cast<std::size_t>(value) >= kFormatCount))
      return false;
  }
  std::array<int, kFormatCount> rows{};
  for (const TFormatRow& row : kOutputFormats) {
    if (row.format < 0 || static_cast<std::size_t>(row.format) >= kFormatCount)
      return false;
    ++rows[static_cast<std::size_t>(row.format)];
    for (const TFormatRow& other : kOutputFormats) {
      for (std::string_view mine : row.spellings) {
        for (std::string_view theirs : other.spellings) {
          if (&row != &other && mine == theirs) return false;
        }
      }
    }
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
