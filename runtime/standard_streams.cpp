#include "runtime/standard_streams.h"

#include "runtime/exceptions.h"

std::uint16_t THandleSink::Deliver(const char* data, std::size_t size) {
  return platform::WriteAll(FHandle, data, size);
}

namespace {

struct TStandardStream {
  explicit TStandardStream(
      bool console = platform::IsConsole(platform::StandardOutput()))
      : sink(platform::StandardOutput()),
        output(sink, console, TTextOutput::BufferFor(console)) {}
  THandleSink sink;
  TTextOutput output;
};

}  // namespace

TTextOutput& StdOut() {
  static TStandardStream stream;
  return stream.output;
}

TTextOutput& ReportOut() {
  static TStandardStream stream;
  return stream.output;
}

void OpenStandardStreams() {
  StdOut();
  ReportOut();
}

void FlushStandardStreams() {
  for (TTextOutput* stream : {&StdOut(), &ReportOut()}) {
    try {
      stream->Flush();
    } catch (const Exception&) {
    }
  }
}
