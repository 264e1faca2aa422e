// The process entry of quarnel-map.
#include <string>
#include <string_view>

#include "app/map_command.h"
#include "runtime/exceptions.h"
#include "runtime/failures.h"
#include "runtime/platform.h"

namespace {

// The program's own text for the failure `number` of a write.
std::string WriteFailure(std::uint16_t number) {
  try {
    RaiseIoFailure(number, nullptr);
  } catch (const Exception& failure) {
    return failure.Message();
  }
}

}  // namespace

int main(int argc, char** argv) {
  TMapRun run{"", "quarnel-map: out of memory\n", kMapTrouble};
  try {
    CreateHeapFailureObjects();
    run = RunMap(platform::CommandLineArguments(argc, argv));
    if (const std::uint16_t failed = platform::WriteAll(
            platform::StandardOutput(), run.out.data(), run.out.size())) {
      run.err +=
          "quarnel-map: cannot write the map: " + WriteFailure(failed) + '\n';
      run.status = kMapTrouble;
    }
  } catch (...) {
    // Only the heap can fail here: the file's own failures are in the map.
  }
  platform::WriteAll(platform::StandardError(), run.err.data(), run.err.size());
  return run.status;
}
