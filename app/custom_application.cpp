/*
 * Repeats the run step and checks the stop flag only after each pass, so the step runs at least
 * once. Whatever escapes a pass becomes a report on standard output, flushed at once.
 */
#include "app/custom_application.h"

#include "runtime/exceptions.h"
#include "runtime/reports.h"
#include "runtime/standard_streams.h"

TCustomApplication::~TCustomApplication() = default;

TCustomApplication::TCustomApplication(std::vector<std::string> arguments)
    : FArguments(std::move(arguments)) {}

void TCustomApplication::RunLoop() {
  do {
    try {
      RunConversion();
    } catch (...) {
      HandleEscapedException(std::current_exception());
    }
  } while (!FStopRequested);
}

void TCustomApplication::RunConversion() {}

int TCustomApplication::ArgCount() const {
  return static_cast<int>(FArguments.size());
}

void TCustomApplication::HandleEscapedException(std::exception_ptr failure) {
  if (const Exception* exception = AsException(failure)) {
    ReportException(*exception);
  } else {
    // AsException gives null only for foreign objects; std::bad_alloc takes the branch above.
    StdOut().WriteLine(FormatForeignExceptionReport(nullptr));
    StdOut().Flush();
  }
  // Not reached when writing the report throws: that failure leaves RunLoop.
  if (FStopOnError) FStopRequested = true;
}

void TCustomApplication::ReportException(const Exception& failure) {
  StdOut().WriteLine(FormatExceptionReport(failure));
  StdOut().Flush();
}

void TCustomApplication::RequestStop() { FStopRequested = true; }

const std::string& TCustomApplication::Argument(int index) const {
  // Index 0 wraps to the largest size_t, so at() throws std::out_of_range.
  return FArguments.at(static_cast<std::size_t>(index - 1));
}
