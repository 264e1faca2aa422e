// Every run decoder this processor runs against the plain loop: the same
// records, the same characters used and the same bytes, whatever the text.
#include "ucommon/record_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/hex_records.h"
#include "tests/support/runnable_decoders.h"
#include "ucommon/run_decoders.h"
#include "ucommon/vector_kernel.h"

namespace {

struct TRun {
  std::size_t records = 0;
  std::size_t used = 0;
  std::vector<std::uint8_t> bytes;

  bool operator==(const TRun&) const = default;
};

template <typename TDecoder>
TRun Decode(TDecoder decode, const std::string& text,
            std::size_t max_records = 64) {
  TRun run;
  run.bytes.assign(16 * max_records, 0);
  run.records = decode(text, run.bytes.data(), max_records, run.used);
  run.bytes.resize(16 * run.records);
  return run;
}

void ExpectSameRun(const std::string& text, std::size_t max_records = 64) {
  static const std::vector<TRunDecoder> kRunnable = RunnableDecoders();
  const TRun expected = Decode(record_runs::DecodeScalar, text, max_records);
  for (const TRunDecoder& decoder : kRunnable) {
    EXPECT_EQ(Decode(decoder.decode, text, max_records), expected)
        << decoder.name << ", text: " << text;
  }
}

using hex_records::TUsualRecords;
using hex_records::UsualRecords;

TEST(RecordRuns, BuildTakesTheVectorPathWhereItHasOne) {
#if defined(__x86_64__) || defined(__aarch64__) || defined(__wasm_simd128__)
  EXPECT_TRUE(vector_kernel::kVectorUnit);
#endif
}

TEST(RecordRuns, ValidRunsDecodeEveryRecordByBothPaths) {
  const std::vector<std::vector<std::string>> kLineEnds = {
      {"\r\n"}, {"\n"}, {"\r"}, {"\r\n", "\n", "\r"}};
  for (const auto& line_ends : kLineEnds) {
    TUsualRecords records = UsualRecords(20, 7, line_ends);
    // Lower-case digits are digits too.
    for (std::size_t i = 40; i < 60; ++i) {
      if (records.text[i] >= 'A' && records.text[i] <= 'F') {
        records.text[i] = static_cast<char>(records.text[i] | 0x20);
      }
    }
    const std::string text = records.text + ":";  // one more to follow
    std::vector<TRunDecoder> decoders = RunnableDecoders();
    // And the reader's entry, through the decoder this process took.
    decoders.push_back({"the active one", 0, DecodeRunOfRecords});
    for (const TRunDecoder& decoder : decoders) {
      const TRun run = Decode(decoder.decode, text);
      EXPECT_EQ(run.records, 20u) << decoder.name;
      EXPECT_EQ(run.used, records.text.size()) << decoder.name;
      EXPECT_EQ(run.bytes, records.bytes) << decoder.name;
    }
  }
}

// Every character of a record replaced by every other value: each path
// stops at the same record (or takes it, where the character still makes a
// valid record, as a lower-case digit or another line end does), and a
// record alone is taken in vector registers just when the plain loop
// takes it.
TEST(RecordRuns, EveryCharacterReplacedByEveryByteStopsBothAlike) {
  const TUsualRecords records = UsualRecords(4, 11, {"\r\n", "\n"});
  const std::size_t first_length = 45;  // the second record starts here
  for (const std::size_t start : {std::size_t{0}, first_length}) {
    for (std::size_t at = start; at < start + 46; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string text = records.text;
        text[at] = static_cast<char>(value);
        ExpectSameRun(text);
        if (start == 0 && at < 43) {
          // One record alone, its line end not looked at.
          const TRun scalar = Decode(record_runs::DecodeScalar, text, 1);
          std::uint8_t bytes[16];
          const bool taken =
              vector_kernel::DecodeUsualRecord(text.data(), bytes);
          EXPECT_EQ(taken, vector_kernel::kVectorUnit && scalar.records == 1);
          if (taken) {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 16),
                      scalar.bytes);
          }
        }
        if (HasFailure()) return;
      }
    }
  }
}

// A record laid out as one of 16 bytes, its checksum right over all it
// holds, but whose count says otherwise: no run takes it.
TEST(RecordRuns, ACountOtherThanSixteenBreaksTheRun) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const TUsualRecords records = UsualRecords(4, 5, {"\r\n"});
  for (const unsigned count : {0x00u, 0x0Fu, 0x11u, 0x20u, 0x90u, 0xF0u}) {
    std::string text = records.text;
    const unsigned checksum = std::stoul(text.substr(41, 2), nullptr, 16);
    const unsigned fixed = (checksum + 0x10 - count) & 0xFF;
    text.replace(1, 2, {kDigits[count >> 4], kDigits[count & 15]});
    text.replace(41, 2, {kDigits[fixed >> 4], kDigits[fixed & 15]});
    for (const TRunDecoder& decoder : RunnableDecoders()) {
      EXPECT_EQ(Decode(decoder.decode, text).records, 0u)
          << decoder.name << ", count " << count;
    }
  }
}

// Where the text ends: the vector path leaves the last records to the
// plain loop, which must take them just as it would have alone.
TEST(RecordRuns, TextCutAtEveryLengthAndRecordLimitsAgree) {
  const TUsualRecords records = UsualRecords(6, 3, {"\r\n", "\r", "\n"});
  for (std::size_t length = 0; length <= records.text.size(); ++length) {
    ExpectSameRun(records.text.substr(0, length));
  }
  for (std::size_t limit = 0; limit <= 6; ++limit) {
    ExpectSameRun(records.text, limit);
    EXPECT_EQ(Decode(record_runs::DecodeScalar, records.text, limit).records,
              std::min<std::size_t>(limit, 5));
  }
}

TEST(RecordRuns, RandomlyDamagedRunsAgree) {
  std::mt19937 random(2026);
  const std::string kAlphabet = "0123456789ABCDEFabcdefG:\r\n\x1A /@`gF";
  for (int round = 0; round < 20000; ++round) {
    std::string text = UsualRecords(5, round, {"\r\n", "\n", "\r"}).text;
    for (int damage = random() % 3; damage >= 0; --damage) {
      text[random() % text.size()] = kAlphabet[random() % kAlphabet.size()];
    }
    ExpectSameRun(text);
    if (HasFailure()) return;
  }
}

}  // namespace
