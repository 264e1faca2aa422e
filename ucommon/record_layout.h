// The layout of an Intel HEX file's lines and records, shared by everything
// that reads them.
#pragma once

#include <cstddef>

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
