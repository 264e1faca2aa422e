// Prints the record map of each file named on the command line as one line
// of JSON, for the differential against the map's model.
#include <cstdio>
#include <string>

#include "runtime/exceptions.h"
#include "ucommon/hex_file.h"

int main(int argc, char** argv) {
  CreateHeapFailureObjects();
  for (int i = 1; i < argc; ++i) {
    const std::string json = MapHexFileJson(argv[i]);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
