// quarnel-map: says whether a hex file's image (every record's bytes in
// file order) is the image placed by address that objcopy writes, and maps
// its records, for a person or as JSON.
#pragma once

#include <string>
#include <vector>

#include "ucommon/record_map.h"

// The usage text, for standard output on --help and standard error on a
// wrong command line.
extern const char kMapUsage[];

// The exit statuses: the images are the same, they differ, and the file
// has a fault, cannot be read, or the command line or the output failed.
inline constexpr int kMapSame = 0;
inline constexpr int kMapDiffers = 1;
inline constexpr int kMapTrouble = 2;

// The map of the file called `name`, as text for a person: the verdict
// first, then the records by type, the image's length, the address ranges
// (the first 32) and each finding with its first line.
std::string MapText(const std::string& name, const TRecordMap& map);

// What a run of `quarnel-map arguments...` writes and ends with.
struct TMapRun {
  std::string out;
  std::string err;
  int status;
};

// Runs the command on its arguments (the program's name not among them),
// reading the file it names; writes nothing itself.
TMapRun RunMap(const std::vector<std::string>& arguments);

// The whole command: RunMap, its output written to standard output (a
// failed write is a trouble of its own, said on standard error) and its
// messages to standard error. Returns the exit status.
int MapMain(const std::vector<std::string>& arguments);
