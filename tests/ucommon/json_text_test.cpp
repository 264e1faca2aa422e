#include "ucommon/json_text.h"

#include <gtest/gtest.h>

namespace {

// Only the quote and the backslash are escaped; everything else, bytes
// above 127 included, stands as it is.
TEST(JsonString, EscapesQuoteAndBackslash) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"", R"("")"},
      {"File not found", R"("File not found")"},
      {R"(C:\firmware\a.hex)", R"("C:\\firmware\\a.hex")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(\")", R"("\\\"")"},
      {"\xC3\xBC", "\"\xC3\xBC\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

}  // namespace
