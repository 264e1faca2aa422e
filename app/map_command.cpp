/*
 * Turns a command line into the texts and the exit status of one map run. RunMap parses the
 * arguments, gets a TRecordMap from the reader and forms the output without writing it; MapMain
 * then writes the two texts and may still change the status. A file's failure arrives as text in
 * the map, and it is checked before the other fields are used.
 */
#include "app/map_command.h"

#include <cstdint>

#include "runtime/exceptions.h"
#include "runtime/failures.h"
#include "runtime/platform.h"
#include "ucommon/hex_file.h"
#include "ucommon/record_layout.h"

const char kMapUsage[] =
    "Usage: quarnel-map [--json] <input hex file>\n"
    "Says whether quarnel's image of the file (the data of every record\n"
    "joined in file order) is the image placed by address that\n"
    "objcopy -I ihex -O binary writes, where and why they part, and what\n"
    "the file holds.\n"
    "  --json   the map as JSON: the fields of the npm package's map()\n"
    "  --help   this text\n"
    "Exit status: 0 the two images are the same, 1 they differ, 2 the file\n"
    "has a fault or cannot be read.\n";

namespace {

// Addresses, as the page writes them: eight digits (the map's addresses
// all lie below 4 GiB).
std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Highest digit first, and bits above the low 32 are dropped: 0x1F0 gives 0x000001F0.
  for (int shift = 28; shift >= 0; shift -= 4)
    text += kDigits[(value >> shift) & 0xF];
  return text;
}

// "N record(s), the first on line L".
std::string Finding(std::uint64_t count, const char* what, std::uint64_t line) {
  return std::to_string(count) + ' ' + what + (count == 1 ? "" : "s") +
         ", the first on line " + std::to_string(line);
}

constexpr std::size_t kRangesShown = 32;

// The program's own text for the failure `number`.
std::string FailureText(std::uint16_t number) {
  try {
    // The message is reached only through the exception, so this call must throw an Exception for
    // every number passed in; nothing is returned after the try.
    RaiseIoFailure(number, nullptr);
  } catch (const Exception& failure) {
    return failure.Message();
  }
}

}  // namespace

std::string MapText(const std::string& name, const TRecordMap& map) {
  std::string text = name + ": " + VerdictSentence(map.verdict) + '\n';
  text += "records: " + std::to_string(map.records) + '\n';
  for (std::size_t i = 0; i < map.records_by_type.size(); ++i) {
    // The index picks both the count and the name, so the two tables must keep the same order of
    // types.
    if (map.records_by_type[i] == 0) continue;
    text += "  " + std::string(kRecordTypeNames[i]) + ": " +
            std::to_string(map.records_by_type[i]) + '\n';
  }
  text += "image: " + std::to_string(map.image_bytes) +
          " bytes, the data of every record joined in file order\n";
  text += "address ranges: " + std::to_string(map.ranges.size()) + '\n';
  for (std::size_t i = 0; i < map.ranges.size() && i < kRangesShown; ++i) {
    const TAddressRange& range = map.ranges[i];
    // The end is exclusive, so the last address is end - 1: first 0x100 and end 0x110 print as
    // 0x00000100 to 0x0000010F, 16 bytes. A range that ends at 4 GiB still fits the eight digits
    // this way.
    text += "  " + Hex(range.first) + " to " + Hex(range.end - 1) + ", " +
            std::to_string(range.end - range.first) +
            (range.end - range.first == 1 ? " byte\n" : " bytes\n");
  }
  if (map.ranges.size() > kRangesShown) {
    text += "  and " + std::to_string(map.ranges.size() - kRangesShown) +
            " more (--json gives them all)\n";
  }
  if (map.out_of_order > 0) {
    text +=
        "out of order: " +
        Finding(map.out_of_order, "data record", map.first_out_of_order_line) +
        '\n';
  }
  if (map.overlapping > 0) {
    text += "overlapping: " +
            Finding(map.overlapping, "data record", map.first_overlap_line) +
            ", at " + Hex(map.first_overlap_address) + ", which line " +
            std::to_string(map.first_overlap_earlier_line) + " filled\n";
  }
  // Neighbouring ranges have one gap between them, so this needs them in address order and not
  // touching. With 0x0 to 0x10 and 0x20 to 0x30, ends exclusive, the one gap is 0x00000010 to
  // 0x0000001F.
  if (map.ranges.size() > 1) {
    text += "gaps: " + std::to_string(map.ranges.size() - 1) +
            ", the first from " + Hex(map.ranges[0].end) + " to " +
            Hex(map.ranges[1].first - 1) + '\n';
  }
  if (map.bytes_of_other_types > 0) {
    text += "bytes of records that are not data: " +
            std::to_string(map.bytes_of_other_types) + ", the first on line " +
            std::to_string(map.first_other_bytes_line) + '\n';
  }
  if (map.after_end_of_file > 0) {
    text += "after the end-of-file record: " +
            Finding(map.after_end_of_file, "record",
                    map.first_after_end_of_file_line) +
            '\n';
  }
  return text;
}

TMapRun RunMap(const std::vector<std::string>& arguments) {
  bool json = false;
  bool options_end = false;
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    // A lone dash and an empty argument count as files, and so does everything after a double
    // dash, which lets a file be called --json. Arguments are taken left to right, so the first
    // --help or unknown option decides the run.
    if (options_end || argument.empty() || argument[0] != '-' ||
        argument == "-") {
      files.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--help") {
      return {kMapUsage, "", kMapSame};
    } else {
      return {"", "quarnel-map: unknown option " + argument + '\n' + kMapUsage,
              kMapTrouble};
    }
  }
  if (files.size() != 1) return {"", kMapUsage, kMapTrouble};
  // The empty name is no file (the reader would take standard input).
  TRecordMap map;
  if (files[0].empty()) {
    map.failure = FailureText(kFileNotFound);
  } else {
    map = MapHexFile(files[0]);
  }
  if (!map.failure.empty()) {
    return {"", "quarnel-map: " + files[0] + ": " + map.failure + '\n',
            kMapTrouble};
  }
  // MapText ends its own last line; the JSON needs the newline added.
  return {json ? RecordMapJson(map) + '\n' : MapText(files[0], map), "",
          map.verdict.equal ? kMapSame : kMapDiffers};
}

int MapMain(const std::vector<std::string>& arguments) {
  TMapRun run = RunMap(arguments);
  // Zero means the write succeeded. A failure replaces even a status of 0 or 1, so that a map cut
  // short does not pass for a verdict.
  if (const std::uint16_t failed = platform::WriteAll(
          platform::StandardOutput(), run.out.data(), run.out.size())) {
    run.err +=
        "quarnel-map: cannot write the map: " + FailureText(failed) + '\n';
    run.status = kMapTrouble;
  }
  platform::WriteAll(platform::StandardError(), run.err.data(), run.err.size());
  return run.status;
}
