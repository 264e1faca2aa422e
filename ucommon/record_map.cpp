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
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

  // Adds [first, end); returns the lowest address of it that was filled
  // already, or kNone.
  std::uint64_t Add(std::uint64_t first, std::uint64_t end) {
    // The usual file: each record goes on where the one before ended, and
    // the range it grows is grown in place.
    if (FLast != FRanges.end() && FLast->second == first) {
      const auto after = std::next(FLast);
      if (after == FRanges.end() || after->first > end) {
        FLast->second = end;
        return kNone;
      }
    }
    std::uint64_t overlap = kNone;
    auto next = FRanges.upper_bound(first);
    if (next != FRanges.begin()) {
      auto before = std::prev(next);
      if (before->second > first) overlap = first;
      if (before->second >= first) {
        first = before->first;
        if (before->second > end) end = before->second;
        next = FRanges.erase(before);
      }
    }
    while (next != FRanges.end() && next->first <= end) {
      if (next->first < end && overlap == kNone) overlap = next->first;
      if (next->second > end) end = next->second;
      next = FRanges.erase(next);
    }
    FLast = FRanges.emplace(first, end).first;
    return overlap;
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

// Which line filled each address, kept until the first overlap needs it:
// pieces of records on lines one after the other, of one length each, one
// after the other by address, so that the usual file keeps a few.
class TFillers {
 public:
  void Add(std::uint64_t first, std::uint64_t end, std::uint64_t line) {
    const std::uint64_t length = end - first;
    if (!FPieces.empty()) {
      TPiece& last = FPieces.back();
      if (last.length == length && last.line + last.records == line &&
          last.first + last.records * length == first) {
        ++last.records;
        return;
      }
    }
    FPieces.push_back({first, length, line, 1});
  }

  // The line that filled `address` (0 where none did).
  std::uint64_t LineOf(std::uint64_t address) const {
    for (const TPiece& piece : FPieces) {
      if (address >= piece.first &&
          address - piece.first < piece.records * piece.length)
        return piece.line + (address - piece.first) / piece.length;
    }
    return 0;
  }

  void Clear() { FPieces = {}; }

 private:
  struct TPiece {
    std::uint64_t first;
    std::uint64_t length;  // of each record
    std::uint64_t line;    // of the first
    std::uint64_t records;
  };
  std::vector<TPiece> FPieces;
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

// The addresses of a data record's bytes, from its `first` to its `last`,
// in their order: one piece, or two where they wrap.
struct TPieces {
  TAddressRange piece[2];
  std::size_t count;
};

TPieces PiecesOf(const TPlacement& placement, std::uint64_t first,
                 std::uint64_t last) {
  if (last >= first) return {{{first, last + 1}, {}}, 1};
  return {{{first, placement.High()}, {placement.Low(), last + 1}}, 2};
}

// Whether quarnel's image (every record's bytes in file order) is the image
// placed by address, as `objcopy -I ihex -O binary` writes it: the data
// records before the end-of-file record, each byte at its extended address
// plus its offset (not wrapped), a later byte over an earlier one, over
// the span of the addresses with gaps of 0x00. The two agree up to where a
// byte of quarnel's image comes from another record, or another byte of
// it, than the placed image's byte there; that offset is the verdict's.
// Only that first place is kept, whatever the image's length.
class TVerdictFinder {
 public:
  // A record on `line` with `count` bytes, of `type`, at `address` (its
  // extended address plus its offset); `after_end` when it follows the
  // end-of-file record.
  void Note(std::uint64_t line, TRecordType type, std::size_t count,
            std::uint64_t address, bool after_end) {
    if (count == 0) return;
    const bool placed = type == TRecordType::kData && !after_end;
    // Why a record's bytes are not placed.
    const TDifference unplaced = type == TRecordType::kData
                                     ? TDifference::kAfterEndOfFile
                                     : TDifference::kNotData;
    if (FImage == 0) {
      FFirstAddress = address;
      if (!placed) Break(unplaced, line);
    }
    if (placed && address < FFirstAddress && FBelowLine == 0) FBelowLine = line;
    if (FAligned && FImage > 0) {
      if (!placed) {
        Break(unplaced, line);
      } else if (address != FFirstAddress + FImage) {
        Break(address > FFirstAddress + FImage ? TDifference::kGap
                                               : TDifference::kOutOfOrder,
              line);
      }
    }
    // Once broken, the bytes before the break are the prefix.
    if (!FAligned && placed && address < FFirstAddress + FBreakOffset &&
        address + count > FFirstAddress) {
      // A later byte over one of the prefix's: the placed image keeps the
      // last one's, which names the line.
      const std::uint64_t offset =
          (address > FFirstAddress ? address : FFirstAddress) - FFirstAddress;
      if (offset <= FOverlapOffset) {
        FOverlapOffset = offset;
        FOverlapLine = line;
      }
    }
    FImage += count;
  }

  TVerdict Verdict() const {
    // The first record's bytes are not placed: they differ at once.
    if (!FAligned && FBreakOffset == 0) return {false, 0, FBreakLine, FBreak};
    // The placed image starts below the first record.
    if (FBelowLine != 0)
      return {false, 0, FBelowLine, TDifference::kBelowTheFirst};
    if (FOverlapOffset < FBreakOffset)
      return {false, FOverlapOffset, FOverlapLine, TDifference::kOverlap};
    if (!FAligned) return {false, FBreakOffset, FBreakLine, FBreak};
    return {};
  }

 private:
  void Break(TDifference why, std::uint64_t line) {
    FAligned = false;
    FBreak = why;
    FBreakLine = line;
    FBreakOffset = FImage;
  }

  std::uint64_t FImage = 0;  // quarnel's image so far
  std::uint64_t FFirstAddress = 0;
  // Whether every record so far continues the one before, from the first.
  bool FAligned = true;
  TDifference FBreak = TDifference::kNone;
  std::uint64_t FBreakLine = 0;
  std::uint64_t FBreakOffset = TFilled::kNone;
  std::uint64_t FBelowLine = 0;  // the first data record below the first
  std::uint64_t FOverlapOffset = TFilled::kNone;
  std::uint64_t FOverlapLine = 0;
};

// The map drawn record by record, in file order.
class TMapper {
 public:
  explicit TMapper(TRecordMap& map) : FMap(map) {}

  // The record on the next line, of type `number` (kRecordTypes for any
  // other) at `address`, with `count` data bytes in `bytes`.
  void Note(unsigned address, unsigned number, std::size_t count,
            const std::uint8_t* bytes) {
    const std::uint64_t line = ++FMap.records;
    if (FSeenEndOfFile) {
      ++FMap.after_end_of_file;
      First(FMap.first_after_end_of_file_line, line);
    }
    ++FMap.records_by_type[number];
    FMap.image_bytes += count;
    const auto type = static_cast<TRecordType>(number);
    if (type != TRecordType::kData && count > 0) {
      FMap.bytes_of_other_types += count;
      First(FMap.first_other_bytes_line, line);
    }
    FVerdict.Note(line, type, count, FSegmentBase + FLinearBase + address,
                  FSeenEndOfFile);
    switch (type) {
      case TRecordType::kData:
        if (count > 0) NoteData(line, address, count);
        break;
      case TRecordType::kEndOfFile:
        FSeenEndOfFile = true;
        break;
      case TRecordType::kExtendedSegmentAddress:
        if (count == 2) {
          FPlacement = {false, std::uint64_t{BigEndianWord(bytes)} << 4};
          FSegmentBase = FPlacement.base;
        }
        break;
      case TRecordType::kExtendedLinearAddress:
        if (count == 2) {
          FPlacement = {true, std::uint64_t{BigEndianWord(bytes)} << 16};
          FLinearBase = FPlacement.base;
        }
        break;
      case TRecordType::kStartSegmentAddress:
      case TRecordType::kStartLinearAddress:
      case TRecordType::kOther:
        break;
    }
  }

  // The ranges and the verdict, once every record is noted.
  void Finish() {
    FMap.ranges = FFilled.Ranges();
    FMap.verdict = FVerdict.Verdict();
  }

 private:
  // The addresses of a data record of `count` bytes at `address`.
  void NoteData(std::uint64_t line, unsigned address, std::size_t count) {
    const std::uint64_t first = FPlacement.At(address, 0);
    const std::uint64_t last = FPlacement.At(address, count - 1);
    if (first < FPreviousEnd && FMap.out_of_order++ == 0) {
      FMap.first_out_of_order_line = line;
      FMap.first_out_of_order_address = first;
    }
    const TPieces pieces = PiecesOf(FPlacement, first, last);
    // The first of its addresses, in its bytes' order, filled already.
    std::uint64_t again = TFilled::kNone;
    for (std::size_t i = 0; i < pieces.count; ++i) {
      const std::uint64_t overlap =
          FFilled.Add(pieces.piece[i].first, pieces.piece[i].end);
      if (again == TFilled::kNone) again = overlap;
    }
    if (again != TFilled::kNone && FMap.overlapping++ == 0) {
      FMap.first_overlap_line = line;
      FMap.first_overlap_address = again;
      FMap.first_overlap_earlier_line = FFillers.LineOf(again);
      FFillers.Clear();  // needed no more
    }
    for (std::size_t i = 0; i < pieces.count && FMap.overlapping == 0; ++i)
      FFillers.Add(pieces.piece[i].first, pieces.piece[i].end, line);
    FPreviousEnd = last + 1;
  }

  static void First(std::uint64_t& finding, std::uint64_t line) {
    if (finding == 0) finding = line;
  }

  TRecordMap& FMap;
  TFilled FFilled;
  TFillers FFillers;
  TPlacement FPlacement;
  std::uint64_t FPreviousEnd = 0;
  bool FSeenEndOfFile = false;
  // objcopy adds the last extended segment address and the last extended
  // linear address, each kept until one of its own kind replaces it.
  std::uint64_t FSegmentBase = 0;
  std::uint64_t FLinearBase = 0;
  TVerdictFinder FVerdict;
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

std::string VerdictSentence(const TVerdict& verdict) {
  if (verdict.equal) {
    return "The image is the one placed by address: objcopy -O binary "
           "writes the same bytes.";
  }
  // What the record on the verdict's line does, by the reason.
  static constexpr std::string_view kDoes[] = {
      "",
      "is not a data record, and its bytes join the image",
      "is a data record after the end-of-file record, which objcopy leaves "
      "out",
      "starts above where the record before it ended",
      "starts below where the record before it ended",
      "places bytes below the first record, where the placed image starts",
      "fills again bytes placed before it, and the placed image keeps its "
      "bytes",
  };
  static_assert(std::size(kDoes) == std::size(kDifferenceNames));
  return "The image is not the one placed by address (what objcopy -O "
         "binary writes): they part at offset " +
         std::to_string(verdict.offset) + ", where line " +
         std::to_string(verdict.line) + ' ' +
         std::string(kDoes[static_cast<std::size_t>(verdict.why)]) + '.';
}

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
  mapper.Finish();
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
  AppendNumber(json, "firstOutOfOrderLine", map.first_out_of_order_line);
  AppendNumber(json, "firstOutOfOrderAddress", map.first_out_of_order_address);
  AppendNumber(json, "firstOverlapLine", map.first_overlap_line);
  AppendNumber(json, "firstOverlapAddress", map.first_overlap_address);
  AppendNumber(json, "firstOverlapEarlierLine", map.first_overlap_earlier_line);
  AppendNumber(json, "firstAfterEndOfFileLine",
               map.first_after_end_of_file_line);
  AppendNumber(json, "firstOtherBytesLine", map.first_other_bytes_line);
  json += "\"firstGap\":";
  json += map.ranges.size() < 2
              ? std::string("null")
              : '[' + std::to_string(map.ranges[0].end) + ',' +
                    std::to_string(map.ranges[1].first) + ']';
  const TVerdict& verdict = map.verdict;
  json += std::string(",\"verdict\":{\"equal\":") +
          (verdict.equal ? "true" : "false") + ',';
  AppendNumber(json, "offset", verdict.offset);
  AppendNumber(json, "line", verdict.line);
  json += "\"why\":" +
          JsonString(kDifferenceNames[static_cast<std::size_t>(verdict.why)]) +
          ",\"sentence\":" + JsonString(VerdictSentence(verdict)) + "},";
  json += "\"ranges\":[";
  for (std::size_t i = 0; i < map.ranges.size(); ++i) {
    if (i > 0) json += ',';
    json += '[' + std::to_string(map.ranges[i].first) + ',' +
            std::to_string(map.ranges[i].end) + ']';
  }
  return json + "],\"failure\":" + JsonString(map.failure) + '}';
}
