/*
 * Two lazily built streams share one handle but buffer separately, so bytes reach it in flush
 * order, not write order.
 */
#include "runtime/standard_streams.h"

#include <optional>

#include "runtime/exceptions.h"
#include "runtime/platform.h"

namespace {

struct TStandardStream {
  explicit TStandardStream(bool console)
      : sink(platform::StandardOutput()),
        output(sink, console, TTextOutput::BufferFor(console)) {}
  // Must precede output, which keeps a reference to it; emplace builds both in place, so that
  // reference holds.
  THandleSink sink;
  TTextOutput output;
};

std::optional<TStandardStream> std_out_stream;
std::optional<TStandardStream> report_stream;

}  // namespace

void OpenStandardStreams() {
  const bool console = platform::IsConsole(platform::StandardOutput());
  // A repeated call keeps a stream already open, with its buffered text.
  if (!std_out_stream) std_out_stream.emplace(console);
  if (!report_stream) report_stream.emplace(console);
}

bool StandardStreamsOpen() { return std_out_stream && report_stream; }

TTextOutput& StdOut() {
  if (!std_out_stream) OpenStandardStreams();
  return std_out_stream->output;
}

TTextOutput& ReportOut() {
  if (!report_stream) OpenStandardStreams();
  return report_stream->output;
}

void FlushStandardStreams() {
  for (TTextOutput* stream : {&StdOut(), &ReportOut()}) {
    // Caught per stream, so a failed first flush still lets the second run.
    try {
      stream->Flush();
    } catch (const Exception&) {
    }
  }
}
