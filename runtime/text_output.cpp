#include "runtime/text_output.h"

#include <algorithm>

#include "runtime/failures.h"

TTextOutput::TTextOutput(TTextSink& sink, bool console, std::size_t capacity)
    : FSink(sink),
      FConsole(console),
      FCapacity(capacity),
      FBuffer(new char[capacity]) {}

void TTextOutput::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
  EndWrite();
}

void TTextOutput::Flush() {
  if (FLength == 0) return;
  const std::size_t length = FLength;
  // Empty first: a failed write drops the bytes, so a later write cannot
  // send them again behind the error report.
  FLength = 0;
  if (FSink.Deliver(FBuffer.get(), length) != kNoFailure) {
    RaiseIoFailure(kDiskFull, __builtin_return_address(0));
  }
}

void TTextOutput::WriteLong(std::string_view text) {
  while (!text.empty()) {
    if (FLength == FCapacity) Flush();
    const std::size_t part = std::min(text.size(), FCapacity - FLength);
    std::memcpy(FBuffer.get() + FLength, text.data(), part);
    FLength += part;
    text.remove_prefix(part);
  }
}
