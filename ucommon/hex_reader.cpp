#include "ucommon/hex_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <cstring>
#include <memory>

#include "runtime/exceptions.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "ucommon/record_fields.h"

namespace {

using record_fields::DecodeRecordFields;
using record_fields::DigitValue;
using record_fields::kInvalid;
using record_fields::RecordLength;
using record_fields::TChecksum;

constexpr char kNotARecord[] = "Invalid hex file or file corrupted";
constexpr char kBadDigit[] = "Invalid hex data, is file corrupted or invalid?";
constexpr char kTooManyBytes[] = "Invalid hex file format";

constexpr char kCtrlZ = 26;

constexpr std::array<bool, 256> kIsLineEnd = [] {
  std::array<bool, 256> table{};
  table['\n'] = table['\r'] = table[static_cast<unsigned char>(kCtrlZ)] = true;
  return table;
}();

bool IsLineEnd(char c) { return kIsLineEnd[static_cast<unsigned char>(c)]; }

[[noreturn]] void Fail(const char* message) { throw Exception(message); }

[[noreturn]] void FailChecksum(unsigned computed) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string message = "Checksum error 0x";
  if (computed >= 16) message += kHexDigits[computed >> 4];
  message += kHexDigits[computed & 15];
  throw Exception(std::move(message));
}

// The value of the field of `width` characters at index `at`, cut off at the
// end of the line: the digits that are there count.
unsigned FieldValue(std::string_view line, std::size_t at, std::size_t width) {
  const std::string_view field =
      at < line.size() ? line.substr(at, width) : std::string_view();
  return static_cast<unsigned>(HexStrToInt(field));
}

// The lines of a source, read through one large buffer. Of each line only
// the first kExaminedLength characters are kept; the rest is skipped, so a
// line of any length costs the same memory.
class TLineScanner {
 public:
  explicit TLineScanner(THexSource& source)
      : FSource(source), FBuffer(new char[kChunk]) {}

  // The end of the input: no byte left, or the next one is a Ctrl-Z.
  bool AtEnd() {
    if (FPos == FEnd && !Refill()) return true;
    return FBuffer[FPos] == kCtrlZ;
  }

  // Once AtEnd holds: whether a Ctrl-Z ended the input before its end.
  bool StoppedAtCtrlZ() const { return FPos < FEnd; }

  // The usual case, decoded in place: a record whose every field is present
  // and valid, followed by a line end, all within the buffer. Returns false
  // (consuming nothing) for anything else.
  bool TakeValidRecord(std::uint8_t* bytes, std::size_t& count) {
    const char* record = FBuffer.get() + FPos;
    const std::size_t available = FEnd - FPos;
    if (available < RecordLength(1) + 1 || record[0] != ':') return false;
    const unsigned high = DigitValue(record[1]);
    const unsigned low = DigitValue(record[2]);
    if (((high | low) & kInvalid) != 0) return false;
    count = high << 4 | low;
    if (count == 0 || count > kMaxRecordBytes) return false;
    const std::size_t length = RecordLength(count);
    if (available <= length || !IsLineEnd(record[length])) return false;
    TChecksum checksum;
    if (!DecodeRecordFields(record, count, bytes, checksum) ||
        checksum.stored != checksum.computed) {
      return false;
    }
    FPos += length;
    PassLineEnd();
    return true;
  }

  // A run of usual records of 16 data bytes, decoded in place, at most
  // `max_records`; returns how many. Consumes nothing past them.
  std::size_t TakeRunOfRecords(std::uint8_t* bytes, std::size_t max_records) {
    std::size_t used;
    const std::size_t records = record_fields::DecodeRunOfRecords(
        FBuffer.get() + FPos, FEnd - FPos, bytes, max_records, used);
    FPos += used;
    return records;
  }

  // Reads the next line and passes over its line end. The view holds the
  // line's examined part and stays valid until the next call.
  std::string_view ReadLine() {
    FLineLength = 0;
    while (!ScanToLineEnd()) {
      if (!Refill()) break;  // the last line has no line end
    }
    PassLineEnd();
    return {FLine.data(), FLineLength};
  }

 private:
  static constexpr std::size_t kChunk = 256 * 1024;

  bool Refill() {
    if (FExhausted) return false;
    FPos = 0;
    FEnd = FSource.Read(FBuffer.get(), kChunk);
    FExhausted = FEnd == 0;
    return !FExhausted;
  }

  // Moves to the line end within the buffer, keeping what may be examined.
  // Returns false when the buffer ran out first.
  bool ScanToLineEnd() {
    while (FPos < FEnd && FLineLength < kExaminedLength) {
      const char c = FBuffer[FPos];
      if (IsLineEnd(c)) return true;
      FLine[FLineLength++] = c;
      ++FPos;
    }
    if (FPos == FEnd) return false;
    FPos = FindLineEnd(FPos, FEnd);
    return FPos < FEnd;
  }

  std::size_t FindLineEnd(std::size_t from, std::size_t to) const {
    const char* base = FBuffer.get();
    for (char end : {'\n', '\r', kCtrlZ}) {
      if (const void* hit = std::memchr(base + from, end, to - from)) {
        to = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      }
    }
    return to;
  }

  // LF, CR or CR LF is one line end. A Ctrl-Z stays, for AtEnd to see.
  void PassLineEnd() {
    if (FPos == FEnd) return;
    const char c = FBuffer[FPos];
    if (c == '\n') {
      ++FPos;
    } else if (c == '\r') {
      ++FPos;
      if ((FPos < FEnd || Refill()) && FBuffer[FPos] == '\n') ++FPos;
    }
  }

  THexSource& FSource;
  std::unique_ptr<char[]> FBuffer;
  std::size_t FPos = 0;
  std::size_t FEnd = 0;
  bool FExhausted = false;
  std::array<char, kExaminedLength> FLine;
  std::size_t FLineLength = 0;
};

class TFileSource : public THexSource {
 public:
  explicit TFileSource(TInputFile& file) : FFile(file) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    return FFile.Read(buffer, size);
  }

 private:
  TInputFile& FFile;
};

// The bytes of a regular file from `begin` up to `end` (or its end), read by
// position, so that two parts can be read at once. A part that is no longer
// wanted can be abandoned: it then ends at once.
class TFilePart : public THexSource {
 public:
  static constexpr std::uint64_t kToTheEnd = UINT64_MAX;

  TFilePart(TInputFile& file, std::uint64_t begin, std::uint64_t end,
            const std::atomic<bool>& abandoned)
      : FFile(file), FNext(begin), FEnd(end), FAbandoned(abandoned) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (FNext >= FEnd || FAbandoned.load(std::memory_order_relaxed)) return 0;
    const std::size_t got =
        FFile.ReadAt(FNext, buffer, std::min<std::uint64_t>(size, FEnd - FNext));
    FNext += got;
    return got;
  }

 private:
  TInputFile& FFile;
  std::uint64_t FNext;
  const std::uint64_t FEnd;
  const std::atomic<bool>& FAbandoned;
};

// Appends the bytes of each record to `image`; returns whether a Ctrl-Z
// ended the input. On failure `image` keeps the bytes of the earlier records.
bool AppendRecords(TLineScanner& scanner, TBinaryCollection& image) {
  std::uint8_t near_limit[kMaxRecordBytes];
  while (!scanner.AtEnd()) {
    // Runs of usual records go straight into the room the image already
    // has; what breaks a run takes the record-by-record path below.
    const std::size_t spare_records = image.Spare() / kMaxRecordBytes;
    if (spare_records > 0) {
      const std::size_t records =
          scanner.TakeRunOfRecords(image.Room(0), spare_records);
      image.Commit(records * kMaxRecordBytes);
      if (records > 0) continue;
    }
    // Decoded in place: the bytes count only once the record has passed.
    // Within 16 bytes of the largest length the image cannot offer a full
    // record's room, yet a shorter record may still fit: there a record is
    // decoded aside and appended by its true size.
    const bool in_place = image.RoomLeft() >= kMaxRecordBytes;
    std::uint8_t* bytes =
        in_place ? image.Room(kMaxRecordBytes) : near_limit;
    std::size_t count;
    if (!scanner.TakeValidRecord(bytes, count)) {
      count = DecodeRecordBytes(scanner.ReadLine(), bytes);
    }
    if (in_place) {
      image.Commit(count);
    } else {
      image.Append(near_limit, count);
    }
  }
  return scanner.StoppedAtCtrlZ();
}

// The most bytes that `characters` of hex text can yield: no record gives
// more than 16 bytes for its 43 characters, so this much room is never too
// little; what stays untouched costs nothing.
std::uint64_t RoomFor(std::uint64_t characters) {
  return (characters / kExaminedLength + 1) * kMaxRecordBytes;
}

// The most bytes that `characters` of whole lines, each with its line end,
// can yield. A line of n bytes spans at least 12 + 2n characters, so the
// most is full lines of 16 bytes (44 characters) and one more line in what
// is left. Exact, so that the second part's room lies as close as can be
// behind the first part's bytes: the less it has to move.
std::uint64_t RoomForLines(std::uint64_t characters) {
  constexpr std::uint64_t kFullLine = RecordLength(kMaxRecordBytes) + 1;
  constexpr std::uint64_t kShortest = RecordLength(1) + 1;
  const std::uint64_t left = characters % kFullLine;
  return characters / kFullLine * kMaxRecordBytes +
         (left >= kShortest ? (left - (kShortest - 2)) / 2 : 0);
}

// Below this size a second thread costs more than it saves.
constexpr std::uint64_t kSplitFrom = std::uint64_t{1} << 20;

// Where a file of `size` bytes can be cut in two between lines: just past
// the first LF from its middle on, which always ends a line. 0 when there is
// none close by (or it cannot be read), and the file is then read whole.
std::uint64_t SplitPoint(TInputFile& file, std::uint64_t size) {
  char window[4096];
  const std::uint64_t middle = size / 2;
  std::size_t got;
  try {
    got = file.ReadAt(middle, window, sizeof window);
  } catch (const Exception&) {
    return 0;
  }
  const void* lf = std::memchr(window, '\n', got);
  if (lf == nullptr) return 0;
  return middle + static_cast<std::size_t>(static_cast<const char*>(lf) - window) + 1;
}

// Loads a large regular file in two parts at once, this thread the first
// and a helper the second, each into its own share of the image's room;
// then the second part is moved down behind the first. The outcome is that
// of reading the file whole: the first part's failure or Ctrl-Z comes
// first, and the second part counts only when the first ended cleanly.
// Returns false, having read nothing that counts, where this cannot be done.
bool LoadInParts(TInputFile& file, std::uint64_t size, TBinaryCollection& image) {
  if (!platform::HelperThreadsAllowed() || size < kSplitFrom) return false;
  const std::uint64_t split = SplitPoint(file, size);
  if (split == 0) return false;
  const std::uint64_t first_room = RoomForLines(split);
  const std::uint64_t second_room = RoomFor(size - split);
  if (image.Spare() < first_room + second_room) return false;

  std::atomic<bool> abandoned{false};
  TFilePart first_part(file, 0, split, abandoned);
  TFilePart second_part(file, split, TFilePart::kToTheEnd, abandoned);
  std::optional<TLineScanner> first_lines, second_lines;
  try {
    first_lines.emplace(first_part);
    second_lines.emplace(second_part);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::uint8_t* const room = image.Room(0);
  TBinaryCollection first(room, static_cast<std::size_t>(first_room));
  TBinaryCollection second(room + first_room, static_cast<std::size_t>(second_room));

  std::exception_ptr second_failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        AppendRecords(*second_lines, second);
      } catch (...) {
        second_failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return false;
  }

  bool stopped_at_ctrl_z;
  try {
    stopped_at_ctrl_z = AppendRecords(*first_lines, first);
  } catch (...) {
    abandoned = true;
    helper.join();
    image.Commit(static_cast<std::size_t>(first.Length()));
    throw;
  }
  if (stopped_at_ctrl_z) abandoned = true;
  helper.join();
  image.Commit(static_cast<std::size_t>(first.Length()));
  if (stopped_at_ctrl_z) return true;
  image.TakeFromRoom(static_cast<std::size_t>(first_room),
                     static_cast<std::size_t>(second.Length()));
  if (second_failure) std::rethrow_exception(second_failure);
  return true;
}

}  // namespace

std::int64_t HexStrToInt(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    const unsigned digit = DigitValue(c);
    if (digit == kInvalid) Fail(kBadDigit);
    value = value << 4 | digit;
  }
  return static_cast<std::int64_t>(value);
}

std::size_t DecodeRecordBytes(std::string_view line, std::uint8_t* bytes) {
  if (line.empty() || line[0] != ':') Fail(kNotARecord);
  const std::size_t count = FieldValue(line, 1, 2);
  if (count == 0) return 0;
  if (count > kMaxRecordBytes) Fail(kTooManyBytes);

  if (line.size() >= RecordLength(count)) {
    TChecksum checksum;
    if (!DecodeRecordFields(line.data(), count, bytes, checksum)) {
      Fail(kBadDigit);
    }
    if (checksum.stored != checksum.computed) FailChecksum(checksum.computed);
    return count;
  }

  // The line ends inside the record. Its fields are still read in order, so
  // that a bad digit is reported as such, but a checksum that is not wholly
  // on the line never passes: a cut line must not yield bytes.
  const unsigned address = FieldValue(line, 3, 4);
  unsigned sum = static_cast<unsigned>(count) + (address >> 8) +
                 (address & 0xFF) + FieldValue(line, 7, 2);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(FieldValue(line, 9 + 2 * i, 2));
    sum += bytes[i];
  }
  FieldValue(line, 9 + 2 * count, 2);
  FailChecksum((0u - sum) & 0xFF);
}

void DecodeHexRecord(std::string_view line, TBinaryCollection& bytes) {
  bytes.Clear();
  std::uint8_t record[kMaxRecordBytes];
  bytes.Append(record, DecodeRecordBytes(line, record));
}

void LoadHexImage(THexSource& source, TBinaryCollection& image) {
  image.Clear();
  TLineScanner scanner(source);
  AppendRecords(scanner, image);
}

void LoadHexFile(const std::string& path, TBinaryCollection& image) {
  image.Clear();
  TInputFile file(path);
  const std::uint64_t size = file.SizeHint();
  // One record more, as the room of two parts can add up to that.
  image.Reserve(RoomFor(size) + kMaxRecordBytes);
  if (!LoadInParts(file, size, image)) {
    TFileSource source(file);
    LoadHexImage(source, image);
  }
  file.Close();
}
