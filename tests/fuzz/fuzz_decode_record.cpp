// Fuzzes DecodeHexRecord on one line: it must never crash, a success must
// give exactly the reference's bytes, and a failure must be the reference's
// failure, one of the four reader messages.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/exceptions.h"
#include "tests/support/reference_hex.h"
#include "ucommon/hex_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const reference::TOutcome expected = reference::DecodeLine(line);
  TBinaryCollection bytes;
  try {
    DecodeHexRecord(line, bytes);
  } catch (const Exception& failure) {
    if (expected.ok || failure.Message() != expected.message) std::abort();
    return 0;
  }
  if (!expected.ok ||
      static_cast<std::size_t>(bytes.Length()) != expected.bytes.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < expected.bytes.size(); ++i) {
    if (bytes[static_cast<int>(i)] != expected.bytes[i]) std::abort();
  }
  return 0;
}
