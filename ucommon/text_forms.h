// The text forms of the byte image: what item each byte becomes and how
// the items are laid out, each form described once, and the one writer that
// writes any of them onto any text stream.
#pragma once

#include <string_view>

#include "runtime/text_output.h"
#include "ucommon/binary_collection.h"

// What one byte becomes (see item_forms.h for the characters of each).
enum class TItem {
  kHexWithSpace,   // "0x4F "
  kBitsWithSpace,  // "11110010 ", bit 0 first
  kBits,           // "11110010"
  kCharacter,      // the byte itself when printable, else "."
  kDecimal,        // "79", after a "," but for the first
};

struct TTextForm {
  std::string_view name;
  TItem item;
  // Eight items a line, a TAB after the fourth, a line break between
  // lines; otherwise the items follow one another.
  bool in_lines;
  // One line break after the last item (the console layouts).
  bool ends_line;
};

inline constexpr TTextForm kHexLines{"hex lines", TItem::kHexWithSpace, true,
                                     true};
inline constexpr TTextForm kBitLines{"bit lines", TItem::kBitsWithSpace, true,
                                     true};
inline constexpr TTextForm kCharacterLine{"character line", TItem::kCharacter,
                                          false, true};
inline constexpr TTextForm kDecimalLine{"decimal line", TItem::kDecimal, false,
                                        true};
inline constexpr TTextForm kDecimalList{"decimal list", TItem::kDecimal, false,
                                        false};
inline constexpr TTextForm kHexItems{"hex items", TItem::kHexWithSpace, false,
                                     false};
inline constexpr TTextForm kBitStrings{"bit strings", TItem::kBits, false,
                                       false};

// Writes `image` (at least one byte) in `form` onto `out`. On a console
// each item (and each TAB and line break) is followed by the stream's
// end-of-write step, so that it shows at once; elsewhere the same bytes are
// formed a block at a time in the stream's buffer. A failed write raises
// the I/O failure; what was written stays.
void WriteText(const TTextForm& form, const TBinaryCollection& image,
               TTextOutput& out);
