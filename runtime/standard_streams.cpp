#include "runtime/standard_streams.h"

#include "runtime/exceptions.h"

std::uint16_t THandleSink::Deliver(const char* data, std::size_t size) {
  return platform::WriteAll(FHandle, data, size);
}

namespace {

// A console gets every piece at once, so a small buffer is enough there.
std::size_t BufferFor(bool console) {
  return console ? 256 : TTextOutput::kBlockBuffer;
}

struct TStandardStream {
  TStandardStream()
      : sink(platform::StandardOutput()),
        output(sink, platform::IsConsole(sink.Handle()),
               BufferFor(platform::IsConsole(sink.Handle()))) {}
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
