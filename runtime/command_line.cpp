/*
 * Splits in one pass from left to right, building each word character by character.
 */
#include "runtime/command_line.h"

namespace {

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command_line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t end = command_line.size();
  for (;;) {
    while (i < end && IsSeparator(command_line[i])) ++i;
    if (i == end) break;
    std::string word;
    bool quoting = false;
    while (i < end) {
      const char c = command_line[i];
      if (c == '"') {
        // A pair is skipped whole: "a""b c" gives the one word ab c.
        if (i + 1 < end && command_line[i + 1] == '"') {
          i += 2;
        } else {
          quoting = !quoting;
          ++i;
        }
      } else if (IsSeparator(c) && !quoting) {
        break;
      } else {
        word += c;
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
  // Dropped only after splitting, because the program's path may itself be quoted; a blank line
  // has no word to drop.
  if (!words.empty()) words.erase(words.begin());
  return words;
}
