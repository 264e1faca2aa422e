// Prints the names of the run decoders this processor runs, best first, one
// a line: what the suite is run again with, each forced in turn.
#include <cstdio>
#include <string>

#include "tests/support/runnable_decoders.h"

int main() {
  for (const TRunDecoder& decoder : RunnableDecoders()) {
    std::printf("%s\n", std::string(decoder.name).c_str());
  }
}
