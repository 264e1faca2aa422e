#include "ucommon/record_map.h"

#include <iterator>
#include <map>

#include "runtime/exceptions.h"
#include "ucommon/line_scanner.h"
#include "ucommon/record_decoder.h"
#include "ucommon/record_layout.h"

namespace {

// The value of the field of `width` digits at `at`, when all its digits are
// there and valid (a record of no bytes is never checked further).
bool Field(std::string_view line, std::size_t at, std::size_t width,
           unsigned& value) {
  if (line.size() < at + width) return false;
  value = 0;
  for (char c : line.substr(at, width)) {
    const unsigned digit = record_decoder::DigitValue(c);
    if (digit & record_decoder::kInvalid) return false;
    value = value << 4 | digit;
  }
  return true;
}

// An address record's value: its two bytes, the high one first.
unsigned BigEndianWord(const std::uint8_t* bytes) {
  return unsigned{bytes[0]} << 8 | bytes[1];
}

// The addresses filled so far, merged: first address to end.
class TFilled {
 public:
  // Adds [first, end); returns whether any of it was filled already.
  bool Add(std::uint64_t first, std::uint64_t end) {
    bool overlaps = false;
    auto next = FRanges.upper_bound(first);
    if (next != FRanges.begin()) {
      auto before = std::prev(next);
      if (before->second > first) overlaps = true;
      if (before->second >= first) {
        first = before->first;
        if (before->second > end) end = before->second;
        next = FRanges.erase(before);
      }
    }
    while (next != FRanges.end() && next->first <= end) {
      if (next->first < end) overlaps = true;
      if (next->second > end) end = next->second;
      next = FRanges.erase(next);
    }
    FRanges.emplace(first, end);
    return overlaps;
  }

  std::vector<TAddressRange> Ranges() const {
    std::vector<TAddressRange> ranges;
    for (const auto& [first, end] : FRanges) ranges.push_back({first, end});
    return ranges;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> FRanges;
};

}  // namespace

TRecordMap MapRecords(THexSource& source) {
  TRecordMap map;
  TLineScanner scanner(source);
  TFilled filled;
  std::uint64_t base = 0;  // from the last extended address record
  std::uint64_t previous_end = 0;
  bool seen_end_of_file = false;
  std::uint8_t bytes[kMaxRecordBytes];
  try {
    while (!scanner.AtEnd()) {
      std::size_t count = 0;
      std::string_view line;
      const std::string_view ahead = scanner.Ahead();
      if (const std::size_t used = DecodeValidRecord(ahead, bytes, count)) {
        line = ahead.substr(0, RecordLength(count));
        scanner.Consume(used);
      } else {
        line = scanner.ReadLine();
        count = DecodeRecordBytes(line, bytes);
      }
      unsigned address = 0;
      unsigned type = 0;
      // A record of no bytes is taken with whatever its other fields hold.
      const bool has_fields =
          Field(line, kAddressAt, 4, address) && Field(line, kTypeAt, 2, type);
      ++map.records;
      if (seen_end_of_file) ++map.after_end_of_file;
      ++map.records_by_type[has_fields && type < 6 ? type : 6];
      map.image_bytes += count;
      if (!has_fields) continue;  // no bytes: their fields were never read
      switch (type) {
        case 0:
          if (count > 0) {
            const std::uint64_t first = base + address;
            if (first < previous_end) ++map.out_of_order;
            if (filled.Add(first, first + count)) ++map.overlapping;
            previous_end = first + count;
          }
          break;
        case 1:
          seen_end_of_file = true;
          break;
        case 2:
          if (count == 2) base = std::uint64_t{BigEndianWord(bytes)} << 4;
          break;
        case 4:
          if (count == 2) base = std::uint64_t{BigEndianWord(bytes)} << 16;
          break;
        default:
          break;
      }
      if (type != 0) map.bytes_of_other_types += count;
    }
  } catch (const Exception& failure) {
    map.failure = failure.Message();
  }
  map.ranges = filled.Ranges();
  return map;
}

namespace {

void AppendNumber(std::string& json, const char* name, std::uint64_t value) {
  json += '"';
  json += name;
  json += "\":";
  json += std::to_string(value);
  json += ',';
}

}  // namespace

std::string RecordMapJson(const TRecordMap& map) {
  std::string json = "{\"records_by_type\":[";
  for (std::size_t i = 0; i < map.records_by_type.size(); ++i) {
    if (i > 0) json += ',';
    json += std::to_string(map.records_by_type[i]);
  }
  json += "],";
  AppendNumber(json, "records", map.records);
  AppendNumber(json, "image_bytes", map.image_bytes);
  AppendNumber(json, "bytes_of_other_types", map.bytes_of_other_types);
  AppendNumber(json, "out_of_order", map.out_of_order);
  AppendNumber(json, "overlapping", map.overlapping);
  AppendNumber(json, "after_end_of_file", map.after_end_of_file);
  AppendNumber(json, "gaps", map.ranges.empty() ? 0 : map.ranges.size() - 1);
  json += "\"ranges\":[";
  for (std::size_t i = 0; i < map.ranges.size(); ++i) {
    if (i > 0) json += ',';
    json += '[' + std::to_string(map.ranges[i].first) + ',' +
            std::to_string(map.ranges[i].end) + ']';
  }
  json += "],\"failure\":\"";
  // The reader's messages hold no character that JSON must escape but
  // the double quote, which none holds either; escaped all the same.
  for (char c : map.failure) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += "\"}";
  return json;
}
