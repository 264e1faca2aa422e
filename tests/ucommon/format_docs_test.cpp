// What is said of the formats and the messages outside the program (the
// shell completions, the man page, the README, docs/failures.md) is checked
// against the formats' table and the messages of the code, so that a form
// or a message added or changed there fails here until they all agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/quarnel_app.h"
#include "runtime/errno_rows.h"
#include "runtime/exceptions.h"
#include "runtime/failures.h"
#include "tests/support/failure_texts.h"
#include "ucommon/output_format.h"
#include "ucommon/record_decoder.h"
#include "ucommon/record_map.h"
#include "ucommon/run_decoders.h"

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

// `text` with the man page's escapes undone and each run of blanks and line
// ends as one space, so that a message split across lines is found whole.
std::string Flowing(const std::string& text) {
  std::string flowing;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '-' || text[i + 1] == 'e')) {
      flowing += text[i + 1] == '-' ? '-' : '\\';
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(text[i]))) {
      if (flowing.empty() || flowing.back() != ' ') flowing += ' ';
    } else {
      flowing += text[i];
    }
  }
  return flowing;
}

// The README and the man page name each decoder this build has, as
// QUARNEL_DECODER takes it (in code spans, and in bold).
TEST(MessageDocs, ReadmeAndManPageNameEveryDecoder) {
  const std::string readme = SourceFile("README.md");
  const std::string man = SourceFile("docs/quarnel.1.in");
  const std::string man_variable = man.substr(man.find(".B QUARNEL_DECODER"));
  for (const TRunDecoder& decoder : RunDecoders()) {
    const std::string name(decoder.name);
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name;
    EXPECT_TRUE(man_variable.find(".B " + name + "\n") != std::string::npos ||
                man_variable.find(".BR " + name + " ") != std::string::npos)
        << name;
  }
}

TEST(MessageDocs, ReadmeAndManPageShowTheReadersMessages) {
  for (const char* path : {"README.md", "docs/quarnel.1.in"}) {
    const std::string text = Flowing(SourceFile(path));
    for (const char* message : reader_messages::kAll) {
      EXPECT_NE(text.find(message), std::string::npos)
          << path << " lacks \"" << message << "\"";
    }
  }
  const std::string readme = Flowing(SourceFile("README.md"));
  for (const char* message : {kInvalidFormatMessage, kMissingSourceMessage}) {
    EXPECT_NE(readme.find(std::string(message) + "\"X\""), std::string::npos)
        << "README.md lacks \"" << message << "\"";
  }
}

// Every message that a failure number reads as, and the fallback of each
// number (which a system code without a row of its own reads as).
std::set<std::string> FailureTexts() {
  std::set<std::string> texts;
  for (unsigned number = 1; number < 1000; ++number) {
    texts.insert(FallbackMessage(static_cast<std::uint16_t>(number)));
    try {
      RaiseFailure(static_cast<std::uint16_t>(number), nullptr);
    } catch (const Exception& failure) {
      texts.insert(failure.Message());
    }
  }
  return texts;
}

// Whether `text` is one of the program's messages, as a document shows it:
// a failure's, a reader's (the checksum's with a value), or the driver's
// with "X" for the argument.
bool IsOwnMessage(const std::string& text,
                  const std::set<std::string>& failures) {
  if (failures.count(text) > 0) return true;
  for (const char* message : reader_messages::kAll) {
    if (text == message) return true;
  }
  const std::string checksum = reader_messages::kChecksumError;
  if (text.rfind(checksum, 0) == 0 && text.size() > checksum.size() &&
      text.find_first_not_of("0123456789ABCDEF", checksum.size()) ==
          std::string::npos) {
    return true;
  }
  for (const char* message : {kInvalidFormatMessage, kMissingSourceMessage}) {
    if (text == std::string(message) + "\"X\"") return true;
  }
  // The variable itself, and a forced decoder refused, with the names of
  // x86-64's decoders.
  if (text == kForcedDecoderVariable) return true;
  for (const char* why :
       {decoder_messages::kNoneOf, decoder_messages::kCannotRun}) {
    const std::string start =
        kForcedDecoderVariable + std::string(decoder_messages::kNames);
    const std::size_t name_end = text.find('"', start.size());
    if (text.rfind(start, 0) == 0 && name_end != std::string::npos &&
        text.compare(name_end, std::strlen(why), why) == 0 &&
        std::regex_match(text.substr(name_end + std::strlen(why)),
                         std::regex("[a-z0-9]+(, [a-z0-9]+)*"))) {
      return true;
    }
  }
  return false;
}

// The `quoted` texts of `cell`: what a table's cell shows as code.
std::vector<std::string> CodeTexts(const std::string& cell) {
  std::vector<std::string> texts;
  const std::regex code("`([^`]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), code);
       it != std::sregex_iterator(); ++it) {
    texts.push_back((*it)[1]);
  }
  return texts;
}

// The messages that the README's table of messages (its first column) and
// docs/failures.md's table of error codes (its second) show are the
// program's own: a text changed in the code and not there fails here.
TEST(MessageDocs, TablesShowTheProgramsOwnMessages) {
  const std::set<std::string> failures = FailureTexts();
  const std::regex row(R"re(\n\| ([^|\n]*) \| ([^|\n]*) \|)re");
  const std::regex not_a_message(R"re(E[A-Z0-9]+|[0-9]+|\.\.\.|.* : N)re");
  const struct {
    std::string path;
    std::string section;  // the table follows this heading
    int column;
  } tables[] = {{"README.md", "### Messages", 1},
                {"docs/failures.md", "| errno | message |", 2}};
  for (const auto& table : tables) {
    const std::string text = SourceFile(table.path);
    const std::size_t at = text.find(table.section);
    ASSERT_NE(at, std::string::npos) << table.path;
    const std::string rest = text.substr(at);
    const std::string body =
        rest.substr(0, rest.find("\n\n", rest.find("\n|")));
    std::size_t shown = 0;
    // The first row is the heading.
    bool heading = true;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), row);
         it != std::sregex_iterator(); ++it, heading = false) {
      if (heading) continue;
      for (const std::string& message : CodeTexts((*it)[table.column])) {
        if (std::regex_match(message, not_a_message)) continue;
        ++shown;
        EXPECT_TRUE(IsOwnMessage(message, failures))
            << table.path << " shows \"" << message
            << "\", which the program never writes";
      }
    }
    EXPECT_GT(shown, 8u) << table.path << ": its table was not found whole";
  }
}

// The first word of each of the program's messages.
std::set<std::string> FirstWords(const std::set<std::string>& failures) {
  std::set<std::string> words;
  auto add = [&](const std::string& message) {
    words.insert(message.substr(0, message.find(' ')));
  };
  for (const std::string& message : failures) add(message);
  for (const char* message : reader_messages::kAll) add(message);
  for (const char* message : {kInvalidFormatMessage, kMissingSourceMessage})
    add(message);
  add(kForcedDecoderVariable);
  return words;
}

// Every text a document quotes that begins as a message of the program's
// begins (a code span of the README or failures.md, a double-quoted text
// of the man page) is one of them: a message reworded in the code and left
// behind in a document's prose fails here, wherever it stands.
TEST(MessageDocs, EveryQuotedMessageIsTheProgramsOwn) {
  const std::set<std::string> failures = FailureTexts();
  const std::set<std::string> first_words = FirstWords(failures);
  // A fallback shown with N for its number.
  const std::regex any_number(R"re(.* : N)re");
  const struct {
    std::string path;
    std::regex quoted;
  } documents[] = {
      {"README.md", std::regex("`([^`]+)`")},
      {"docs/failures.md", std::regex("`([^`]+)`")},
      {"docs/quarnel.1.in", std::regex("\"([^\"]+)\"")},
  };
  for (const auto& document : documents) {
    // Code blocks quote commands and reports, not messages.
    const std::string text = Flowing(std::regex_replace(
        SourceFile(document.path), std::regex("\n *```[^]*?\n *```"), "\n"));
    std::size_t checked = 0;
    for (auto it =
             std::sregex_iterator(text.begin(), text.end(), document.quoted);
         it != std::sregex_iterator(); ++it) {
      std::string quoted = (*it)[1];
      // A driver's message quotes its argument: the man page's "X" is cut.
      if (quoted.ends_with(" ")) quoted.pop_back();
      if (first_words.count(quoted.substr(0, quoted.find(' '))) == 0 ||
          std::regex_match(quoted, any_number)) {
        continue;
      }
      ++checked;
      EXPECT_TRUE(IsOwnMessage(quoted, failures))
          << document.path << " quotes \"" << quoted
          << "\", which the program never writes";
    }
    EXPECT_GT(checked, 3u) << document.path;
  }
}

// Every POSIX error code with a failure number of its own has its row in
// docs/failures.md's table, with the message that its number reads as.
TEST(MessageDocs, EveryErrnoRowHasItsRowInFailuresMd) {
  const std::string text = SourceFile("docs/failures.md");
  const std::string table = text.substr(text.find("| errno | message |"));
  const std::regex row(R"re(\n\| ([^|\n]*) \| ([^|\n]*) \|)re");
  for (const platform::TErrnoRow& errno_row : platform::kErrnoRows) {
    const std::string name = std::string("`") + errno_row.name + "`";
    // Appended, not "`" + ...: GCC 12 warns of an overlap that is not there.
    std::string message = "`";
    message += MessageOfIoFailure(errno_row.failure);
    bool found = false;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
         it != std::sregex_iterator() && !found; ++it) {
      const std::string codes = (*it)[1];
      const std::string messages = (*it)[2];
      found = codes.find(name) != std::string::npos &&
              messages.find(message) != std::string::npos;
    }
    EXPECT_TRUE(found) << errno_row.name << " has no row reading "
                       << MessageOfIoFailure(errno_row.failure);
  }
}

// The npm package's declarations name the verdict's reasons as the map's
// JSON gives them, in their order.
TEST(MessageDocs, TheDeclarationsNameEveryReasonOfTheVerdict) {
  std::string reasons;
  for (std::string_view name : kDifferenceNames) {
    if (!reasons.empty()) reasons += " | ";
    reasons += '"';
    reasons += name;
    reasons += '"';
  }
  EXPECT_NE(SourceFile("npm/lib/index.d.ts").find("  why: " + reasons + ";\n"),
            std::string::npos)
      << reasons;
}

}  // namespace
