/*
 * Gathers the forms on the first call; later calls return the same vector.
 */
#include "tests/support/text_forms_list.h"

#include <algorithm>

const std::vector<const TTextForm*>& TextForms() {
  static const std::vector<const TTextForm*> forms = [] {
    std::vector<const TTextForm*> all;
    auto add = [&](const TTextForm* form) {
      // Rows may share a form: the first mention keeps its place, so a form used for both stays
      // among the screen ones.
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
