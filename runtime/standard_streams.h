// The process's standard output, as the two text streams that write to it.
#pragma once

#include "runtime/platform.h"
#include "runtime/text_output.h"

// Delivers a stream's bytes to an open handle.
class THandleSink : public TTextSink {
 public:
  explicit THandleSink(platform::FileHandle handle) : FHandle(handle) {}
  std::uint16_t Deliver(const char* data, std::size_t size) override;
  platform::FileHandle Handle() const { return FHandle; }

 private:
  platform::FileHandle FHandle;
};

// Standard output: renderers, usage text, error line and exception reports.
TTextOutput& StdOut();

// The same handle through a buffer of its own, for the last-resort reports.
TTextOutput& ReportOut();

// Opens both streams, so that no report needs memory later on. StdOut and
// ReportOut open them when they are not open yet.
void OpenStandardStreams();

// Whether both streams are open; until then a report is written straight to
// the handle.
bool StandardStreamsOpen();

// Pushes out what both streams still hold, standard output first; failures
// are not reported, since nothing is left to report them on.
void FlushStandardStreams();
