// The format selector of a conversion.
#pragma once

#include <cstdint>

enum TOutputFormat : std::int32_t {
  ofBinary = 0,  // hex items on the console, raw bytes in a file
  ofText = 1,    // characters on the console, hex items in a file
  of8Bit = 2,    // bit strings, least significant bit first
  ofCsv = 3,     // decimal values separated by commas
};
