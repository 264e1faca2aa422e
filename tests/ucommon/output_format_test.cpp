#include "ucommon/output_format.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/text_forms_list.h"

namespace {

// Each spelling chooses its own row, and only it.
TEST(FindFormat, EachSpellingChoosesItsRow) {
  std::set<std::string_view> seen;
  for (const TFormatRow& row : kOutputFormats) {
    for (std::string_view spelling : row.spellings) {
      EXPECT_TRUE(seen.insert(spelling).second) << spelling;
      const TFormatRow* found = FindFormat(spelling);
      ASSERT_NE(found, nullptr) << spelling;
      EXPECT_EQ(found->format, row.format) << spelling;
    }
  }
  // The set refused repeats above, so this total holds only with two distinct spellings to each of
  // the kFormatCount formats.
  EXPECT_EQ(seen.size(), 2 * kFormatCount);
}

TEST(FindFormat, OnlyExactMatches) {
  for (const char* argument :
       {"", "-", "B", "-B", "-T", "C", "-b ", " b", "--b", "bb", "-8b", "x"}) {
    EXPECT_EQ(FindFormat(argument), nullptr) << '"' << argument << '"';
  }
  // The explicit length keeps the NUL in the view; from the bare literal the view would be just
  // "b".
  EXPECT_EQ(FindFormat(std::string_view("b\0", 2)), nullptr);
}

TEST(FormatRow, EveryValueHasItsRow) {
  for (std::size_t value = 0; value < kFormatCount; ++value) {
    const auto format = static_cast<TOutputFormat>(value);
    EXPECT_EQ(FormatRow(format).format, format);
  }
}

// The switch that the build's check takes the values from knows each row's
// value, and no other.
TEST(IsFormatValue, TheRowsValuesOnly) {
  for (const TFormatRow& row : kOutputFormats) {
    EXPECT_TRUE(IsFormatValue(row.format)) << row.spellings[0];
  }
  for (std::int32_t value : {-1, static_cast<std::int32_t>(kFormatCount), 255})
    EXPECT_FALSE(IsFormatValue(value)) << value;
}

// The forms by name: a list made from fewer rows than there are forms (the
// tests and the fuzz target go over whatever it holds) fails here.
TEST(TextForms, TheFourScreenFormsThenTheThreeFileForms) {
  const std::vector<const TTextForm*> expected = {
      &kHexLines, &kCharacterLine, &kBitLines,   &kDecimalLine,
      &kHexItems, &kBitStrings,    &kDecimalList};
  EXPECT_EQ(TextForms(), expected);
}

}  // namespace
