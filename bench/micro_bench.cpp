// Micro-benchmarks of the reader and the renderers, so that a regression in
// the whole-process numbers can be traced to its part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "runtime/text_output.h"
#include "tests/support/hex_records.h"
#include "tests/support/test_sink.h"
#include "tests/support/text_forms_list.h"
#include "tests/support/text_source.h"
#include "ucommon/hex_reader.h"
#include "ucommon/output_format.h"
#include "ucommon/record_runs.h"

namespace {

// A hex text of `records` usual 16-byte records, CR LF ended.
std::string HexText(std::size_t records) {
  return hex_records::UsualRecords(records, 12345, {"\r\n"}).text;
}

void BM_DecodeHexRecord(benchmark::State& state) {
  const std::string line = ":10010000214601360121470136007EFE09D2190140";
  TBinaryCollection bytes;
  for (auto _ : state) {
    DecodeHexRecord(line, bytes);
    benchmark::DoNotOptimize(bytes.Data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_DecodeHexRecord);

void BM_LoadHexImage(benchmark::State& state) {
  const std::string text = HexText(static_cast<std::size_t>(state.range(0)));
  TBinaryCollection image;
  for (auto _ : state) {
    TTextSource source(text);
    LoadHexImage(source, image);
    benchmark::DoNotOptimize(image.Data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadHexImage)->Arg(1 << 16);

// The run decoder over one read buffer's worth of usual records, by each
// path: the plain loop and the vector one.
using TDecodeRun = std::size_t (*)(std::string_view, std::uint8_t*, std::size_t,
                                   std::size_t&);
void BM_DecodeRun(benchmark::State& state, TDecodeRun decode) {
  const std::string text = HexText(5000);
  std::string bytes(16 * 5000, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
  for (auto _ : state) {
    std::size_t used = 0;
    const std::size_t records = decode(text, out, 5000, used);
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_DecodeRun, scalar, record_runs::DecodeScalar);
BENCHMARK_CAPTURE(BM_DecodeRun, vector, record_runs::DecodeVector);
BENCHMARK_CAPTURE(BM_DecodeRun, avx2, record_runs::DecodeAvx2);
BENCHMARK_CAPTURE(BM_DecodeRun, avx512, record_runs::DecodeAvx512);

// Each text form formed in blocks, into a sink that keeps nothing.
void BM_WriteText(benchmark::State& state, const TTextForm* form) {
  const std::string text = HexText(1 << 14);
  TTextSource source(text);
  TBinaryCollection image;
  LoadHexImage(source, image);
  TTestSink sink;
  sink.KeepNoBytes();
  TTextOutput out(sink, false, TTextOutput::kBlockBuffer);
  for (auto _ : state) {
    WriteText(*form, image, out);
    out.Flush();
  }
  state.SetBytesProcessed(state.iterations() * image.Length());
}

void RegisterTextForms() {
  for (const TTextForm* form : TextForms()) {
    benchmark::RegisterBenchmark(std::string(form->name).c_str(), BM_WriteText,
                                 form);
  }
}
const int kRegistered = (RegisterTextForms(), 0);

}  // namespace
