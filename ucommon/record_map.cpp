#include "ucommon/record_map.h"

#include <iterator>
#include <map>

#include "runtime/exceptions.h"
#include "ucommon/hex_reader.h"
#include "ucommon/json_text.h"
#include "ucommon/record_layout.h"
#include "ucommon/record_runs.h"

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
    // The usual file: each record goes on where the one before ended, and
    // the range it grows is grown in place.
    if (FLast != FRanges.end() && FLast->second == first) {
      const auto after = std::next(FLast);
      if (after == FRanges.end() || after->first > end) {
        FLast->second = end;
        return false;
      }
    }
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
    FLast = FRanges.emplace(first, end).first;
    return overlaps;
  }

  std::vector<TAddressRange> Ranges() const {
    std::vector<TAddressRange> ranges;
    for (const auto& [first, end] : FRanges) ranges.push_back({first, end});
    return ranges;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> FRanges;
  // The range the last Add made or grew.
  std::map<std::uint64_t, std::uint64_t>::iterator FLast = FRanges.end();
};

// Where the data of a record goes, by the last extended address record:
// under a segment base (and with none) the offset wraps at the segment's
// 64 KiB, under a linear base the address wraps at 4 GiB.
struct TPlacement {
  bool linear = false;
  std::uint64_t base = 0;

  // The address of byte `i` of a record at `offset`.
  std::uint64_t At(unsigned offset, std::size_t i) const {
    if (linear) return (base + offset + i) & 0xFFFFFFFF;
    return base + ((offset + i) & 0xFFFF);
  }
  // The addresses [Low(), High()) that a wrap goes round.
  std::uint64_t Low() const { return linear ? 0 : base; }
  std::uint64_t High() const {
    return linear ? std::uint64_t{1} << 32 : base + 0x10000;
  }
};

// A data record's bytes, from its `first` to its `last` address, in
// `filled`: one piece, or two where its addresses wrap. Returns whether any
// was filled already.
bool Fill(TFilled& filled, const TPlacement& placement, std::uint64_t first,
          std::uint64_t last) {
  if (last >= first) return filled.Add(first, last + 1);
  const bool before = filled.Add(first, placement.High());
  return filled.Add(placement.Low(), last + 1) || before;
}

// The map drawn record by record, in file order.
class TMapper {
 public:
  explicit TMapper(TRecordMap& map) : FMap(map) {}

  // A record of type `number` (kRecordTypes for any other) at `address`,
  // with `count` data bytes in `bytes`.
  void Note(unsigned address, unsigned number, std::size_t count,
            const std::uint8_t* bytes) {
    ++FMap.records;
    if (FSeenEndOfFile) ++FMap.after_end_of_file;
    ++FMap.records_by_type[number];
    FMap.image_bytes += count;
    const auto type = static_cast<TRecordType>(number);
    if (type != TRecordType::kData) FMap.bytes_of_other_types += count;
    switch (type) {
      case TRecordType::kData:
        if (count > 0) {
          const std::uint64_t first = FPlacement.At(address, 0);
          const std::uint64_t last = FPlacement.At(address, count - 1);
          if (first < FPreviousEnd) ++FMap.out_of_order;
          if (Fill(FFilled, FPlacement, first, last)) ++FMap.overlapping;
          FPreviousEnd = last + 1;
        }
        break;
      case TRecordType::kEndOfFile:
        FSeenEndOfFile = true;
        break;
      case TRecordType::kExtendedSegmentAddress:
        if (count == 2)
          FPlacement = {false, std::uint64_t{BigEndianWord(bytes)} << 4};
        break;
      case TRecordType::kExtendedLinearAddress:
        if (count == 2)
          FPlacement = {true, std::uint64_t{BigEndianWord(bytes)} << 16};
        break;
      case TRecordType::kStartSegmentAddress:
      case TRecordType::kStartLinearAddress:
      case TRecordType::kOther:
        break;
    }
  }

  std::vector<TAddressRange> Ranges() const { return FFilled.Ranges(); }

 private:
  TRecordMap& FMap;
  TFilled FFilled;
  TPlacement FPlacement;
  std::uint64_t FPreviousEnd = 0;
  bool FSeenEndOfFile = false;
};

// The type a record's number names, any other counted as kOther.
unsigned TypeIndex(unsigned number) {
  return number < kRecordTypes ? number
                               : static_cast<unsigned>(TRecordType::kOther);
}

// Notes the run of usual records at the start of `text` that the reader's
// fast path checks and decodes at once, each then taken from its text;
// returns the characters they span (0 where no run starts there).
std::size_t NoteRun(std::string_view text, TMapper& mapper) {
  constexpr std::size_t kRunRecords = 256;
  std::uint8_t bytes[kRunRecords * kMaxRecordBytes];
  std::size_t used = 0;
  const std::size_t records =
      DecodeRunOfRecords(text, bytes, kRunRecords, used);
  std::size_t at = 0;
  for (std::size_t i = 0; i < records; ++i) {
    unsigned address = 0;
    unsigned number = 0;
    Field(text, at + kAddressAt, 4, address);
    Field(text, at + kTypeAt, 2, number);
    mapper.Note(address, TypeIndex(number), kMaxRecordBytes,
                bytes + i * kMaxRecordBytes);
    at += kExaminedLength + UsualLineEnd(text.data() + at);
  }
  return used;
}

}  // namespace

TRecordMap MapRecords(THexSource& source) {
  TRecordMap map;
  TLineScanner scanner(source);
  TMapper mapper(map);
  std::uint8_t bytes[kMaxRecordBytes];
  try {
    while (!scanner.AtEnd()) {
      if (const std::size_t used = NoteRun(scanner.Ahead(), mapper)) {
        scanner.Consume(used);
        continue;
      }
      const auto [line, count] = ReadRecord(scanner, bytes);
      unsigned address = 0;
      unsigned number = 0;
      // A record of no bytes is taken with whatever its address and type
      // fields hold: where they are not both whole, its type is unknown.
      const bool has_fields = Field(line, kAddressAt, 4, address) &&
                              Field(line, kTypeAt, 2, number);
      mapper.Note(address,
                  has_fields ? TypeIndex(number)
                             : static_cast<unsigned>(TRecordType::kOther),
                  count, bytes);
    }
  } catch (const Exception& failure) {
    map.failure = failure.Message();
  }
  map.ranges = mapper.Ranges();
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
  // The counts by the types' names, in the types' order.
  std::string json = "{\"recordsByType\":{";
  for (std::size_t i = 0; i < map.records_by_type.size(); ++i) {
    if (i > 0) json += ',';
    json += JsonString(kRecordTypeNames[i]) + ':' +
            std::to_string(map.records_by_type[i]);
  }
  json += "},";
  AppendNumber(json, "records", map.records);
  AppendNumber(json, "imageBytes", map.image_bytes);
  AppendNumber(json, "bytesOfOtherTypes", map.bytes_of_other_types);
  AppendNumber(json, "outOfOrder", map.out_of_order);
  AppendNumber(json, "overlapping", map.overlapping);
  AppendNumber(json, "afterEndOfFile", map.after_end_of_file);
  AppendNumber(json, "gaps", map.ranges.empty() ? 0 : map.ranges.size() - 1);
  json += "\"ranges\":[";
  for (std::size_t i = 0; i < map.ranges.size(); ++i) {
    if (i > 0) json += ',';
    json += '[' + std::to_string(map.ranges[i].first) + ',' +
            std::to_string(map.ranges[i].end) + ']';
  }
  return json + "],\"failure\":" + JsonString(map.failure) + '}';
}
