// Where the hex reader takes its text from.
#pragma once

#include <string_view>

class THexSource {
 public:
  virtual ~THexSource() = default;
  // The next piece of the text, empty at the end of the input. It stays
  // readable until the next call, so a source can hand out its own memory
  // (a mapped file, a text in memory) rather than copy it.
  virtual std::string_view Next() = 0;
};
