// Micro-benchmarks of the reader and the renderers, so that a regression in
// the whole-process numbers can be traced to its part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/text_output.h"
#include "tests/support/hex_records.h"
#include "tests/support/runnable_decoders.h"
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

// Each run decoder this processor runs over one read buffer's worth of
// usual records.
void BM_DecodeRun(benchmark::State& state, const TRunDecoder* decoder) {
  const std::string text = HexText(5000);
  std::string bytes(16 * 5000, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
  for (auto _ : state) {
    std::size_t used = 0;
    const std::size_t records = decoder->decode(text, out, 5000, used);
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(text.size()));
}

void RegisterRunDecoders() {
  static const std::vector<TRunDecoder> decoders = RunnableDecoders();
  for (const TRunDecoder& decoder : decoders) {
    benchmark::RegisterBenchmark(
        ("BM_DecodeRun/" + std::string(decoder.name)).c_str(), BM_DecodeRun,
        &decoder);
  }
}
const int kDecodersRegistered = (RegisterRunDecoders(), 0);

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
