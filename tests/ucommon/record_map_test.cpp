/*
 * Builds small hex texts from records, maps them with MapRecords and checks the result: address
 * ranges, counts per type, the failure message, the verdict and the JSON. Texts are joined from
 * lines that each bring their own CR LF, so records can be strung together in any order. Map()
 * feeds them to the reader in short pieces, and Ranges() turns the ranges into pairs that compare
 * directly. The tests share only constants and these helpers, so they can run in any order.
 */
#include "ucommon/record_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/hex_records.h"
#include "tests/support/text_source.h"

namespace {

// A record of `count` bytes of `type` at `address`, with its line end.
template <typename TType>
std::string Line(TType type, unsigned address, std::vector<std::uint8_t> data) {
  // The type is a template parameter so that a test can pass a bare number such as 9, which has no
  // TRecordType name here, as well as an enumerator.
  return hex_records::Record(type, address, data.data(), data.size()) + "\r\n";
}

std::string Data(unsigned address, std::size_t count) {
  return Line(TRecordType::kData, address,
              std::vector<std::uint8_t>(count, 0xA5));
}

const std::string kEnd = ":00000001FF\r\n";
constexpr TRecordType kLinear = TRecordType::kExtendedLinearAddress;
constexpr TRecordType kSegment = TRecordType::kExtendedSegmentAddress;

TRecordMap Map(const std::string& text) {
  // The line of a 16-byte record has 45 characters with its CR LF, no multiple of 7, so successive
  // lines are cut at different places.
  TTextSource source(text, 7);  // borders anywhere
  return MapRecords(source);
}

using TRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TRanges Ranges(const TRecordMap& map) {
  TRanges ranges;
  for (const TAddressRange& range : map.ranges) {
    // The end is exclusive: 16 bytes at 0x0010 end at 0x0020.
    ranges.emplace_back(range.first, range.end);
  }
  return ranges;
}

TEST(MapRecords, RangesOrderAndOverlaps) {
  const struct {
    const char* name;
    std::string text;
    // Sorted by address and joined where they touch or overlap, whatever the file order. Bases are
    // added in: linear 0x0800 with address 0x0010 gives 0x08000010, segment 0x1200 with 0x0004
    // gives 0x12004.
    TRanges ranges;
    // An overlapping record counts here too: one at 8 after bytes 0 to 15 raises both figures.
    // Full addresses are compared, so going back from base 0x10000 to base 0 counts although both
    // address fields are 0.
    std::uint64_t out_of_order;
    std::uint64_t overlapping;
  } cases[] = {
      {"ascending",
       Data(0x0000, 16) + Data(0x0010, 16) + kEnd,
       {{0, 32}},
       0,
       0},
      {"descending",
       Data(0x0010, 16) + Data(0x0000, 16) + kEnd,
       {{0, 32}},
       1,
       0},
      {"overlap", Data(0x0000, 16) + Data(0x0008, 16) + kEnd, {{0, 24}}, 1, 1},
      {"gap",
       Data(0x0000, 16) + Data(0x0100, 4) + kEnd,
       {{0, 16}, {0x100, 0x104}},
       0,
       0},
      {"linear base",
       Line(kLinear, 0, {0x08, 0x00}) + Data(0x0010, 4) + kEnd,
       {{0x08000010, 0x08000014}},
       0,
       0},
      {"segment base",
       Line(kSegment, 0, {0x12, 0x00}) + Data(0x0004, 2) + kEnd,
       {{0x12004, 0x12006}},
       0,
       0},
      {"under a new base",
       Line(kLinear, 0, {0x00, 0x01}) + Data(0, 8) +
           Line(kLinear, 0, {0x00, 0x00}) + Data(0, 8) + kEnd,
       {{0, 8}, {0x10000, 0x10008}},
       1,
       0},
  };
  for (const auto& c : cases) {
    const TRecordMap map = Map(c.text);
    EXPECT_EQ(Ranges(map), c.ranges) << c.name;
    EXPECT_EQ(map.out_of_order, c.out_of_order) << c.name;
    EXPECT_EQ(map.overlapping, c.overlapping) << c.name;
    EXPECT_EQ(map.failure, "") << c.name;
  }
}

// Every record counts by its type; the image holds the bytes of all of
// them, the address and start records' too.
TEST(MapRecords, CountsRecordsAndTheBytesTheyJoin) {
  // The last line has a count of 0, so the reader accepts it without looking at the ZZ; with no
  // readable type it counts among the other types.
  const TRecordMap map =
      Map(Line(kLinear, 0, {0x08, 0x00}) + Data(0, 16) +
          Line(TRecordType::kStartLinearAddress, 0, {0, 0, 0, 0xCD}) + kEnd +
          Data(0x20, 3) + Line(std::uint8_t{9}, 0, {1}) + ":00ZZ\r\n");
  // Indexed by type number 0 to 5, with one last slot for the rest: type 9 and the :00ZZ line.
  const std::array<std::uint64_t, 7> by_type = {2, 1, 0, 0, 1, 1, 2};
  EXPECT_EQ(map.records_by_type, by_type);
  EXPECT_EQ(map.records, 7u);
  EXPECT_EQ(map.image_bytes, 2u + 16 + 4 + 3 + 1);
  EXPECT_EQ(map.bytes_of_other_types, 2u + 4 + 1);
  // The map goes on past the end record: the 3-byte data record, type 9 and :00ZZ follow it.
  EXPECT_EQ(map.after_end_of_file, 3u);
}

// A faulty line ends the map with the reader's message, as it ends the
// load; a Ctrl-Z ends it quietly.
TEST(MapRecords, StopsWhereTheReaderStops) {
  // The fields sum to 0xE2, so the checksum should be 0x1E, not 0x1F. Neither the faulty line nor
  // the good one after it is counted.
  TRecordMap map = Map(Data(0, 4) + ":0300300002337A1F\r\n" + Data(4, 4));
  EXPECT_EQ(map.failure, "Checksum error 0x1E");
  EXPECT_EQ(map.records, 1u);
  map = Map(Data(0, 4) + "\x1A" + Data(4, 4));
  EXPECT_EQ(map.failure, "");
  EXPECT_EQ(map.records, 1u);
}

// Each reason has a sentence of its own, which names the offset and the
// line.
TEST(VerdictSentence, SaysEachReason) {
  EXPECT_EQ(VerdictSentence({}),
            "The image is the one placed by address: objcopy -O binary writes "
            "the same bytes.");
  std::vector<std::string> sentences;
  // Starts at 1 because 0 is no reason for a difference. The bound follows the name table, so a
  // name added there is tested here as well.
  for (std::size_t why = 1; why < std::size(kDifferenceNames); ++why) {
    const std::string sentence =
        VerdictSentence({false, 12, 34, static_cast<TDifference>(why)});
    EXPECT_NE(sentence.find("part at offset 12, where line 34 "),
              std::string::npos)
        << sentence;
    EXPECT_EQ(std::count(sentences.begin(), sentences.end(), sentence), 0);
    sentences.push_back(sentence);
  }
}

TEST(RecordMapJson, AllFigures) {
  const std::string json =
      RecordMapJson(Map(Data(0x0010, 2) + Data(0x0000, 2) + kEnd));
  EXPECT_EQ(json,
            "{\"recordsByType\":{\"data\":2,\"end of file\":1,"
            "\"extended segment address\":0,\"start segment address\":0,"
            "\"extended linear address\":0,\"start linear address\":0,"
            "\"other types\":0},\"records\":3,"
            "\"imageBytes\":4,\"bytesOfOtherTypes\":0,\"outOfOrder\":1,"
            "\"overlapping\":0,\"afterEndOfFile\":0,\"gaps\":1,"
            "\"firstOutOfOrderLine\":2,\"firstOutOfOrderAddress\":0,"
            "\"firstOverlapLine\":0,"
            "\"firstOverlapAddress\":0,\"firstOverlapEarlierLine\":0,"
            "\"firstAfterEndOfFileLine\":0,"
            "\"firstOtherBytesLine\":0,\"firstGap\":[2,16],"
            "\"verdict\":{\"equal\":false,\"offset\":0,\"line\":2,"
            "\"why\":\"below the first\",\"sentence\":\"The image is not the "
            "one placed by address (what objcopy -O binary writes): they part "
            "at offset 0, where line 2 places bytes below the first record, "
            "where the placed image starts.\"},"
            "\"ranges\":[[0,2],[16,18]],\"failure\":\"\"}");
}

}  // namespace
