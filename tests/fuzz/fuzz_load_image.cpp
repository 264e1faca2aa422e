// Fuzzes the whole load-and-render path on a file image: LoadHexImage, fed
// in pieces whose size the first input byte picks (so that buffer borders
// fall anywhere), must agree with the reference reader, and every renderer
// must run over the image without fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/exceptions.h"
#include "runtime/text_output.h"
#include "tests/support/reference_hex.h"
#include "tests/support/text_source.h"
#include "ucommon/hex_reader.h"
#include "ucommon/renderers.h"

namespace {

// Counts what it is given, so that the renderers' output is produced.
class TCountingSink : public TTextSink {
 public:
  std::uint16_t Deliver(const char*, std::size_t size) override {
    delivered += size;
    return 0;
  }
  std::size_t delivered = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? 1 << 20 : data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  const reference::TOutcome expected = reference::LoadText(text);

  TBinaryCollection image;
  TTextSource source(text, piece);
  bool ok = true;
  try {
    LoadHexImage(source, image);
  } catch (const Exception& failure) {
    if (expected.ok || failure.Message() != expected.message) std::abort();
    ok = false;
  }
  if (ok && !expected.ok) std::abort();
  // After a failure too, the image holds exactly the earlier records.
  if (static_cast<std::size_t>(image.Length()) != expected.bytes.size() ||
      (image.Length() > 0 && std::memcmp(image.Data(), expected.bytes.data(),
                                         expected.bytes.size()) != 0)) {
    std::abort();
  }
  if (!ok || image.IsEmpty()) return 0;

  TCountingSink sink;
  TTextOutput out(sink, data[0] & 1, 256);
  for (const TTextForm& form : kTextForms) form.write(image, out);
  out.Flush();
  const std::size_t n = expected.bytes.size();
  // Characters and bit strings have a fixed size per byte.
  if (sink.delivered < n * (5 + 9 + 1 + 1 + 5 + 8)) std::abort();
  return 0;
}
