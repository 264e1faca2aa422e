// Reading a hex file: a large regular file in two parts at once.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/exceptions.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "ucommon/hex_parts.h"
#include "ucommon/hex_reader.h"
#include "ucommon/record_fields.h"

namespace {

using record_fields::RecordLength;

class TFileSource : public THexSource {
 public:
  explicit TFileSource(TInputFile& file) : FFile(file) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    return FFile.Read(buffer, size);
  }

 private:
  TInputFile& FFile;
};

// The bytes of a regular file from `begin` up to `end` (or its end if that
// comes first), read by position, so that two parts can be read at once. A part
// that is no longer wanted can be abandoned: it then ends at once.
class TFilePart : public THexSource {
 public:
  TFilePart(TInputFile& file, std::uint64_t begin, std::uint64_t end,
            const std::atomic<bool>& abandoned)
      : FFile(file), FNext(begin), FEnd(end), FAbandoned(abandoned) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (FNext >= FEnd || FAbandoned.load(std::memory_order_relaxed)) return 0;
    const std::size_t got = FFile.ReadAt(
        FNext, buffer, std::min<std::uint64_t>(size, FEnd - FNext));
    FNext += got;
    return got;
  }

 private:
  TInputFile& FFile;
  std::uint64_t FNext;
  const std::uint64_t FEnd;
  const std::atomic<bool>& FAbandoned;
};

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
  return middle +
         static_cast<std::size_t>(static_cast<const char*>(lf) - window) + 1;
}

// Loads a large regular file in two parts at once (see LoadTwoParts).
// Returns false, having read nothing that counts, where this cannot be done.
bool LoadInParts(TInputFile& file, std::uint64_t size,
                 TBinaryCollection& image) {
  if (!platform::HelperThreadsAllowed() || size < kSplitFrom) return false;
  const std::uint64_t split = SplitPoint(file, size);
  if (split == 0) return false;
  const std::uint64_t first_room = RoomForLines(split);
  const std::uint64_t second_room = RoomFor(size - split);
  if (image.Spare() < first_room + second_room) return false;

  std::atomic<bool> abandoned{false};
  TFilePart first_part(file, 0, split, abandoned);
  // The file as large as it was found: bytes that a writer adds meanwhile
  // would not fit the second part's room.
  TFilePart second_part(file, split, size, abandoned);
  return LoadTwoParts(first_part, second_part,
                      static_cast<std::size_t>(first_room),
                      static_cast<std::size_t>(second_room), abandoned, image);
}

}  // namespace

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
