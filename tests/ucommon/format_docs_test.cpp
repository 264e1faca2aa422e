// What is said of the formats outside the program (the shell completions,
// the man page, the README) is checked against the formats' table, so that
// a form added or changed there fails here until they all agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ucommon/output_format.h"

namespace {

std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(QUARNEL_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return Sorted(words);
}

std::vector<std::string> TableSpellings() {
  std::vector<std::string> spellings;
  for (const TFormatRow& row : kOutputFormats) {
    for (std::string_view spelling : row.spellings) {
      spellings.emplace_back(spelling);
    }
  }
  return Sorted(spellings);
}

// The words that the first match of `pattern`'s group 1 holds in `path`.
std::vector<std::string> Offered(const std::string& path,
                                 const std::string& pattern) {
  std::smatch match;
  const std::string text = SourceFile(path);
  if (!std::regex_search(text, match, std::regex(pattern))) return {};
  return Words(match[1]);
}

TEST(FormatDocs, CompletionsOfferEverySpelling) {
  EXPECT_EQ(Offered("packaging/quarnel.bash-completion",
                    R"re(compgen -W "(-[^"]*)")re"),
            TableSpellings());
  EXPECT_EQ(
      Offered("packaging/quarnel.zsh-completion", R"re(compadd -- ([^;]*))re"),
      TableSpellings());
  EXPECT_EQ(
      Offered("packaging/quarnel.fish-completion", R"re(-a '(-[^']*)')re"),
      TableSpellings());
}

// The man page and the README name each form's two spellings, one form a
// paragraph (a table row), and no other.
TEST(FormatDocs, ManPageAndReadmeNameEveryForm) {
  const struct {
    std::string path;
    std::string pattern;  // a form's two spellings as groups 1 and 2
  } documents[] = {
      {"docs/quarnel.1.in", R"re(\n\.BR \\(-\S) ", " (\S+)\n)re"},
      {"README.md", R"re(\n\| `(-\S)` or `(\S+)`)re"},
  };
  for (const auto& document : documents) {
    const std::string text = SourceFile(document.path);
    std::vector<std::string> named;
    const std::regex pattern(document.pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
      named.push_back((*it)[1]);
      named.push_back((*it)[2]);
    }
    EXPECT_EQ(Sorted(named), TableSpellings()) << document.path;
  }
}

}  // namespace
