// Prints the names of the run decoders this processor runs, best first, one
// a line: what the suite is run again with, each forced in turn.
#include <cstdio>
#include <string>

#include "runtime/processor.h"
#include "ucommon/run_decoders.h"

int main() {
  const unsigned sets = processor::InstructionSets(processor::Ask());
  for (const TRunDecoder& decoder : RunDecoders()) {
    if (RunsOn(decoder, sets))
      std::printf("%s\n", std::string(decoder.name).c_str());
  }
}
