#include <gtest/gtest.h>

#include "runtime/platform.h"
#include "tests/support/failure_texts.h"

namespace {

TEST(MapOsError, Win32Codes) {
  // clang-format off
  const struct {
    int code;
    std::uint16_t number;
  } cases[] = {
      {2, 2},     {3, 3},     {4, 4},     {5, 5},     {6, 6},    {15, 15},
      {18, 18},   {19, 150},  {21, 152},  {29, 160},  {30, 161}, {31, 162},
      {32, 5},    {112, 101}, {145, 5},   {183, 5},   {39, 39},  {123, 123},
      {206, 206}, {0x12345, 0x2345},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MapOsError(c.code, platform::TAccess::kWriting),
              c.number)
        << c.code;
  }
}

// Every code with a row of its own reads as the text of its failure number
// (a number without a text fails here); the others keep the system's own
// numbering, texts and all.
TEST(MapOsError, EveryMappedCodeHasItsText) {
  for (int code = 0; code < 16384; ++code) {
    const std::uint16_t number =
        platform::MapOsError(code, platform::TAccess::kWriting);
    if (number != code) ExpectOwnText(number);
  }
}

}  // namespace
