/*
 * Builds record lines as text: each field goes through PutByte, which writes two digits and adds
 * the value to the running sum that the closing checksum is made from. The seeded makers both end
 * in Record and repeat their output for the same seed.
 */
#include "tests/support/hex_records.h"

#include <random>

namespace hex_records {

namespace {

void PutByte(std::string& line, unsigned value, unsigned& sum) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  line += kDigits[value >> 4 & 15];
  line += kDigits[value & 15];
  sum += value;
}

}  // namespace

std::string Record(TRecordType type, unsigned address, const std::uint8_t* data,
                   std::size_t count) {
  return Record(static_cast<std::uint8_t>(type), address, data, count);
}

std::string Record(std::uint8_t type, unsigned address,
                   const std::uint8_t* data, std::size_t count) {
  std::string line(1, kStartMark);
  unsigned sum = 0;
  PutByte(line, static_cast<unsigned>(count), sum);
  PutByte(line, address >> 8 & 0xFF, sum);
  PutByte(line, address & 0xFF, sum);
  PutByte(line, type, sum);
  for (std::size_t i = 0; i < count; ++i) PutByte(line, data[i], sum);
  unsigned ignored = 0;
  // The checksum brings the sum of the record's bytes to 0 modulo 256: a sum of 0x1F gives 0xE1.
  // It must not add to the sum it is made from, hence the spare variable.
  PutByte(line, (0u - sum) & 0xFF, ignored);
  return line;
}

std::string DataRecord(std::size_t count, unsigned seed) {
  // Holds 16 bytes, so a larger count would write past its end.
  std::uint8_t data[16];
  for (std::size_t i = 0; i < count; ++i) {
    data[i] = static_cast<std::uint8_t>(seed * 7 + i * 31);
  }
  return Record(TRecordType::kData, seed & 0xFFFF, data, count);
}

TUsualRecords UsualRecords(std::size_t count, unsigned seed,
                           const std::vector<std::string>& line_ends) {
  TUsualRecords records;
  std::mt19937 random(seed);
  for (std::size_t r = 0; r < count; ++r) {
    std::uint8_t data[16];
    for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
    const auto type = static_cast<std::uint8_t>(random() % kRecordTypes);
    // The divisor is the number of line ends, so the list must not be empty; with two, records 0
    // and 2 take the first.
    records.text += Record(type, random() & 0xFFFF, data, 16) +
                    line_ends[r % line_ends.size()];
    records.bytes.insert(records.bytes.end(), data, data + 16);
  }
  return records;
}

}  // namespace hex_records
