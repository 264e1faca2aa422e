// The layout of an Intel HEX file's lines and records, shared by everything
// that reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// A record line: the start mark, then pairs of hex digits: the count N, the
// address (two pairs), the record type, N data bytes and the checksum.
inline constexpr char kStartMark = ':';
inline constexpr std::size_t kCountAt = 1;  // positions from the start mark
inline constexpr std::size_t kAddressAt = 3;
inline constexpr std::size_t kTypeAt = 7;
inline constexpr std::size_t kDataAt = 9;

// A record carries at most this many data bytes.
inline constexpr std::size_t kMaxRecordBytes = 16;

// Where the checksum of a record of `count` data bytes stands.
constexpr std::size_t ChecksumAt(std::size_t count) {
  return kDataAt + 2 * count;
}

// A record of `count` data bytes spans this many characters, start mark
// and checksum included.
constexpr std::size_t RecordLength(std::size_t count) {
  return ChecksumAt(count) + 2;
}

// The reader never looks past this many characters of a line: the longest
// record. The rest of a line is never read.
inline constexpr std::size_t kExaminedLength = RecordLength(kMaxRecordBytes);

// A line ends at LF, CR or CR LF; a Ctrl-Z ends the input, wherever it is.
inline constexpr char kCtrlZ = 26;

// The record types the format defines, then the map's one count for all
// the others. The reader treats every type alike (each record's bytes join
// the image); the record map tells them apart.
enum class TRecordType : std::uint8_t {
  kData = 0x00,
  kEndOfFile = 0x01,
  kExtendedSegmentAddress = 0x02,  // two bytes: the base, in 16-byte units
  kStartSegmentAddress = 0x03,
  kExtendedLinearAddress = 0x04,  // two bytes: the upper 16 address bits
  kStartLinearAddress = 0x05,
  kOther,  // any other type, and a record whose type cannot be read
};

// The types the format defines are 0 to kRecordTypes - 1.
inline constexpr std::size_t kRecordTypes =
    static_cast<std::size_t>(TRecordType::kOther);

// What each type is called, by its number, kOther's last.
inline constexpr std::string_view kRecordTypeNames[] = {
    "data",
    "end of file",
    "extended segment address",
    "start segment address",
    "extended linear address",
    "start linear address",
    "other types",
};
static_assert(std::size(kRecordTypeNames) == kRecordTypes + 1);
