/*
 * Searches the rows of kOutputFormats in order and gathers their text forms, so the results are
 * pointers and references to constants that outlive every caller.
 */
#include "ucommon/output_format.h"

#include <algorithm>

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
    if (row.format == format) return row;
  }
  // Unreachable: every value has a row.
  return kOutputFormats[0];
}

const std::vector<const TTextForm*>& TextForms() {
  // Built once, on the first call; later calls share the same list.
  static const std::vector<const TTextForm*> forms = [] {
    std::vector<const TTextForm*> all;
    auto add = [&](const TTextForm* form) {
      // A null file form, as in the ofBinary row, is skipped, and forms are compared by address.
      if (form != nullptr &&
          std::find(all.begin(), all.end(), form) == all.end()) {
        all.push_back(form);
      }
    };
    for (const TFormatRow& row : kOutputFormats) add(row.screen);
    for (const TFormatRow& row : kOutputFormats) add(row.file);
    return all;
  }();
  return forms;
}
