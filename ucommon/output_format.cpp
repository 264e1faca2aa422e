/*
 * Both lookups scan the constant table kOutputFormats and hand out its own rows, which stay valid
 * for the whole run.
 */
#include "ucommon/output_format.h"

const TFormatRow* FindFormat(std::string_view argument) {
  for (const TFormatRow& row : kOutputFormats) {
    for (std::string_view spelling : row.spellings) {
      if (spelling == argument) return &row;
    }
  }
  return nullptr;
}

const TFormatRow& FormatRow(TOutputFormat format) {
  for (const TFormatRow& row : kOutputFormats) {
    // Matched by value, not used as an index, so rows may be reordered freely.
    if (row.format == format) return row;
  }
  // Unreachable: every value has a row.
  return kOutputFormats[0];
}
