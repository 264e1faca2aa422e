// The process entry of quarnel-map.
#include <cstdio>

#include "app/map_command.h"
#include "runtime/exceptions.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
  try {
    CreateHeapFailureObjects();
    return MapMain(platform::CommandLineArguments(argc, argv));
  } catch (...) {
    // Only the heap can fail here: the file's own failures are in the map.
    static const char kMessage[] = "quarnel-map: out of memory\n";
    platform::WriteAll(platform::StandardError(), kMessage,
                       sizeof kMessage - 1);
    return kMapTrouble;
  }
}
