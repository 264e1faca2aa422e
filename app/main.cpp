// The process entry of quarnel.
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/quarnel_app.h"
#include "runtime/exceptions.h"
#include "runtime/failures.h"
#include "runtime/platform.h"
#include "runtime/reports.h"
#include "runtime/standard_streams.h"

namespace {

// Whether the heap cannot give even the few bytes of an exception object.
bool HeapExhausted() {
  void* probe = std::malloc(256);
  std::free(probe);
  return probe == nullptr;
}

// The run-time number of a failure that nothing can handle: an exhausted
// heap is 203, everything else 217. The C++ runtime ends the program
// without an exception when it could not allocate the one being raised
// (memory ran out before the emergency reserve for exceptions was set up):
// that too is an exhausted heap.
std::uint16_t RunErrorNumber() {
  if (!std::current_exception()) {
    return HeapExhausted() ? kOutOfMemory : kControlC;
  }
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const EOutOfMemory&) {
    return kOutOfMemory;
  } catch (...) {
    return kControlC;
  }
}

// A failure that even the last-resort handler cannot catch (one thrown
// while unwinding, or while the report of another is formed) still ends
// with a report and a non-zero status, never in the C++ runtime's abort.
[[noreturn]] void OnTerminate() { ReportRunError(RunErrorNumber(), nullptr); }

}  // namespace

int main(int argc, char** argv) {
  // First of all, before anything can fail.
  std::set_terminate(OnTerminate);
  std::vector<std::string> arguments;
  try {
    platform::InstallFaultHandlers();
    OpenStandardStreams();
    CreateHeapFailureObjects();
    arguments = platform::CommandLineArguments(argc, argv);
  } catch (...) {
    // The hooks that turn failures into reports are not all in place yet.
    ReportRunError(RunErrorNumber(), nullptr);
  }
  RunApplication(std::move(arguments));
  FlushStandardStreams();
  platform::ExitProcess(0);
}
