// The process entry of quarnel.
#include <exception>

#include "app/quarnel_app.h"
#include "runtime/exceptions.h"
#include "runtime/failures.h"
#include "runtime/platform.h"
#include "runtime/reports.h"
#include "runtime/standard_streams.h"

namespace {

// A failure that even the last-resort handler cannot catch (one thrown
// while unwinding, say) still ends with a report and a non-zero status.
[[noreturn]] void OnTerminate() { ReportRunError(kControlC, nullptr); }

}  // namespace

int main(int argc, char** argv) {
  platform::InstallFaultHandlers();
  OpenStandardStreams();
  CreateHeapFailureObjects();
  std::set_terminate(OnTerminate);
  try {
    Application = new TQuarnel(platform::CommandLineArguments(argc, argv));
    Application->RunLoop();
    delete Application;
    Application = nullptr;
  } catch (...) {
    ReportUnhandledException(std::current_exception());
  }
  FlushStandardStreams();
  platform::ExitProcess(0);
}
