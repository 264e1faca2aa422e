#include "runtime/command_line.h"

#include <gtest/gtest.h>

namespace {

using TWords = std::vector<std::string>;

TEST(SplitCommandLine, Rules) {
  // clang-format off
  const struct {
    std::string line;
    TWords words;
  } cases[] = {
      {"quarnel.exe", {}},
      {"", {}},
      {"q a b", {"a", "b"}},
      {"q  a\t\tb  ", {"a", "b"}},                       // runs, trailing
      {"q\x01" "a\x1f" "b c", {"a", "b", "c"}},          // every code 1 to 32
      {"\"C:\\Program Files\\q.exe\" in.hex screen", {"in.hex", "screen"}},
      {"q \"my file.hex\" out", {"my file.hex", "out"}},
      {"q ab\"c d\"ef g", {"abc def", "g"}},             // quotes mid-word
      {"q \"\" x", {"", "x"}},                           // empty argument
      {"q \"\"\"\" x", {"", "x"}},                       // quotes only
      {"q a\"\"b", {"ab"}},                              // two in a row
      {"q \"a\"\"b c\"", {"ab c"}},                      // two in a row, quoting on
      {"q \"a b", {"a b"}},                              // never closed
      {"q \"", {""}},
      {"q a\" \"b", {"a b"}},
      {"q \x7f\xe9", {"\x7f\xe9"}},                      // other bytes as they are
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
  }
}

}  // namespace
