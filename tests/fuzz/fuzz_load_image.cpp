// Fuzzes the whole load-and-render path on a file image: LoadHexImage, fed
// in pieces whose size the first input byte picks (so that buffer borders
// fall anywhere), must agree with the reference reader, and every renderer
// must run over the image without fault. Every run decoder this processor
// runs must agree with the plain loop on the text, record for record and
// byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/text_output.h"
#include "tests/support/reference_hex.h"
#include "tests/support/runnable_decoders.h"
#include "tests/support/test_sink.h"
#include "tests/support/text_forms_list.h"
#include "tests/support/text_source.h"
#include "ucommon/hex_reader.h"
#include "ucommon/output_format.h"
#include "ucommon/record_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? 1 << 20 : data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  const reference::TOutcome expected = reference::LoadText(text);

  static std::uint8_t scalar[1 << 16], vector[1 << 16];
  static const std::vector<TRunDecoder> decoders = RunnableDecoders();
  std::size_t scalar_used = 0;
  const std::size_t most = sizeof scalar / 16;
  const std::size_t records =
      record_runs::DecodeScalar(text, scalar, most, scalar_used);
  for (const TRunDecoder& decoder : decoders) {
    std::size_t vector_used = 0;
    if (decoder.decode(text, vector, most, vector_used) != records ||
        vector_used != scalar_used ||
        std::memcmp(scalar, vector, 16 * records) != 0) {
      std::abort();
    }
  }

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

  TTestSink sink;
  sink.KeepNoBytes();
  TTextOutput out(sink, data[0] & 1, 256);
  for (const TTextForm* form : TextForms()) WriteText(*form, image, out);
  out.Flush();
  const std::size_t n = expected.bytes.size();
  // The hex items, bit strings and characters have a fixed size per byte.
  if (sink.Taken() < n * (5 + 9 + 1 + 5 + 8)) std::abort();
  return 0;
}
