// The web page's entry: a run of the program, as the command line would
// run it, on the file the page holds; the formats' table; the map of what
// the file holds; and a run of quarnel-map. The page's worker and the npm
// package call these (see worker.js and npm/lib/host.js).
#include <string>
#include <utility>
#include <vector>

#include "app/map_command.h"
#include "app/quarnel_app.h"
#include "runtime/exceptions.h"
#include "runtime/standard_streams.h"
#include "ucommon/hex_file.h"
#include "ucommon/json_text.h"
#include "ucommon/output_format.h"

namespace {

void StartOnce() {
  static bool started = false;
  if (started) return;
  OpenStandardStreams();
  CreateHeapFailureObjects();
  started = true;
}

// quarnel-map's arguments, given one by one before its run.
std::vector<std::string>& MapArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

extern "C" {

// Runs the program with the first `count` of the three arguments, as the
// command line `quarnel first second third` would: its standard output and
// target file go to the host. Returns the exit status.
int quarnel_run(int count, const char* first, const char* second,
                const char* third) {
  StartOnce();
  std::vector<std::string> arguments;
  for (const char* argument : {first, second, third}) {
    if (static_cast<int>(arguments.size()) == count) break;
    arguments.emplace_back(argument);
  }
  RunApplication(std::move(arguments));
  FlushStandardStreams();
  return 0;
}

// The formats, as JSON: for each row in the usage text's order its
// spellings and its description.
const char* quarnel_formats() {
  static const std::string json = [] {
    std::string rows = "[";
    for (const TFormatRow& row : kOutputFormats) {
      if (rows.size() > 1) rows += ',';
      rows += "{\"spellings\":[" + JsonString(row.spellings[0]) + ',' +
              JsonString(row.spellings[1]) +
              "],\"description\":" + JsonString(row.description) + '}';
    }
    return rows + ']';
  }();
  return json.c_str();
}

// The map of the records of the file at `path`, as JSON (see record_map.h).
const char* quarnel_map(const char* path) {
  static std::string json;
  StartOnce();
  json = MapHexFileJson(path);
  return json.c_str();
}

// Adds an argument for the next run of quarnel_map_main.
void quarnel_map_argument(const char* argument) {
  MapArguments().emplace_back(argument);
}

// Runs quarnel-map with the arguments added since the last run, as the
// command line `quarnel-map ...` would: its output and messages go to the
// host's standard streams. Returns its exit status.
int quarnel_map_main() {
  StartOnce();
  return MapMain(std::exchange(MapArguments(), {}));
}

}  // extern "C"
