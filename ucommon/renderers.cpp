#include "ucommon/renderers.h"

#include <algorithm>
#include <cstring>

#include "runtime/files.h"
#include "runtime/standard_streams.h"
#include "ucommon/item_forms.h"

namespace {

void WritePiece(TTextOutput& out, std::string_view piece) {
  out.Write(piece);
  out.EndWrite();
}

void WritePiece(TTextOutput& out, char piece) {
  out.Write(piece);
  out.EndWrite();
}

// A console gets each item as it is written, so there the forms go item by
// item. Anywhere else a block of items is formed straight in the stream's
// buffer: the same bytes, without a call per item.

using item_forms::kTables;

// Room a bulk block may take beyond its items: the line breaks around it and
// a whole padded table entry copied at its last item.
constexpr std::size_t kSlack = 16;

// Bulk blocks need room for one group of the widest form (eight bit
// strings with their TAB and line break); every stream's buffer has it.
constexpr std::size_t kBulkRoom = 8 * 9 + 2 + kSlack;
static_assert(TTextOutput::BufferFor(false) >= kBulkRoom);

bool InBulk(const TTextOutput& out) {
  return !out.IsConsole() && out.Capacity() >= kBulkRoom;
}

// Image bytes per bulk block, whole groups of eight: as many as the stream's
// buffer takes when eight bytes yield at most `most_per_eight` characters.
std::size_t BlockBytes(const TTextOutput& out, std::size_t most_per_eight) {
  const std::size_t groups = (out.Capacity() - kSlack) / most_per_eight;
  return std::max<std::size_t>(groups, 1) * 8;
}

// One item per byte, with nothing between them.
template <class TItem>
void WriteEach(const TBinaryCollection& image, TTextOutput& out, TItem item) {
  for (TBinaryCollection::TLength i = 0; i < image.Length(); ++i) {
    WritePiece(out, item(image[i]));
  }
}

// The same in bulk: each item a table entry of kStride characters, of which
// the first kItem count.
template <std::size_t kItem, std::size_t kStride>
void WriteEachInBulk(const TBinaryCollection& image, TTextOutput& out,
                     const char (&table)[256][kStride]) {
  const std::uint8_t* data = image.Data();
  const std::size_t length = static_cast<std::size_t>(image.Length());
  const std::size_t block = BlockBytes(out, 8 * kItem);
  for (std::size_t start = 0; start < length; start += block) {
    const std::size_t end = std::min(length, start + block);
    char* const first = out.Room(block * kItem + kSlack);
    char* at = first;
    for (std::size_t i = start; i < end; ++i) {
      std::memcpy(at, table[data[i]], kStride);
      at += kItem;
    }
    out.Commit(static_cast<std::size_t>(at - first));
  }
}

// Eight items a line, a TAB after the fourth; a line break only when another
// item follows, and one LF at the very end.
template <class TItem>
void WriteGroupedLines(const TBinaryCollection& image, TTextOutput& out,
                       TItem item) {
  int on_line = 0;
  for (TBinaryCollection::TLength i = 0; i < image.Length(); ++i) {
    if (on_line == 8) {
      WritePiece(out, '\n');
      on_line = 0;
    } else if (on_line == 4) {
      WritePiece(out, '\t');
    }
    WritePiece(out, item(image[i]));
    ++on_line;
  }
  WritePiece(out, '\n');
}

template <std::size_t kItem, std::size_t kStride>
char* PutItems(char* at, const std::uint8_t* bytes, std::size_t count,
               const char (&table)[256][kStride]) {
  for (std::size_t k = 0; k < count; ++k) {
    std::memcpy(at, table[bytes[k]], kStride);
    at += kItem;
  }
  return at;
}

// The same in bulk. Blocks hold whole lines, so each starts a line.
template <std::size_t kItem, std::size_t kStride>
void WriteGroupedLinesInBulk(const TBinaryCollection& image, TTextOutput& out,
                             const char (&table)[256][kStride]) {
  constexpr std::size_t kLine = 8 * kItem + 2;  // with its TAB and line break
  const std::uint8_t* data = image.Data();
  const std::size_t length = static_cast<std::size_t>(image.Length());
  const std::size_t block = BlockBytes(out, kLine);
  for (std::size_t start = 0; start < length; start += block) {
    const std::size_t end = std::min(length, start + block);
    char* const first = out.Room(block / 8 * kLine + kSlack);
    char* at = first;
    for (std::size_t i = start; i < end; i += 8) {
      if (i != 0) *at++ = '\n';
      const std::size_t on_line = std::min<std::size_t>(8, end - i);
      at = PutItems<kItem>(at, data + i, std::min<std::size_t>(on_line, 4),
                           table);
      if (on_line > 4) {
        *at++ = '\t';
        at = PutItems<kItem>(at, data + i + 4, on_line - 4, table);
      }
    }
    out.Commit(static_cast<std::size_t>(at - first));
  }
  WritePiece(out, '\n');
}

// Decimal values separated by commas, in bulk.
void WriteDecimalListInBulk(const TBinaryCollection& image, TTextOutput& out) {
  const std::uint8_t* data = image.Data();
  const std::size_t length = static_cast<std::size_t>(image.Length());
  const std::size_t block = BlockBytes(out, 8 * 4);
  for (std::size_t start = 0; start < length; start += block) {
    const std::size_t end = std::min(length, start + block);
    char* const first = out.Room(block * 4 + kSlack);
    char* at = first;
    std::size_t i = start;
    if (i == 0) {  // the first value has no comma before it
      std::memcpy(at, kTables.decimal[data[0]] + 1, 3);
      at += kTables.decimal_length[data[0]];
      ++i;
    }
    for (; i < end; ++i) {
      std::memcpy(at, kTables.decimal[data[i]], 4);
      at += kTables.decimal_length[data[i]] + 1u;
    }
    out.Commit(static_cast<std::size_t>(at - first));
  }
}

void SaveAsTextFile(const TBinaryCollection& image, const std::string& path,
                    void (*form)(const TBinaryCollection&, TTextOutput&)) {
  TTextFile file(path);
  form(image, file.Output());
  file.Close();
}

}  // namespace

void WriteHexLines(const TBinaryCollection& image, TTextOutput& out) {
  if (!InBulk(out)) return WriteGroupedLines(image, out, HexItemWithSpace);
  WriteGroupedLinesInBulk<5>(image, out, kTables.hex);
}

void WriteBitLines(const TBinaryCollection& image, TTextOutput& out) {
  if (!InBulk(out)) return WriteGroupedLines(image, out, BitStringWithSpace);
  WriteGroupedLinesInBulk<9>(image, out, kTables.bits);
}

void WriteCharacters(const TBinaryCollection& image, TTextOutput& out) {
  if (!InBulk(out)) return WriteEach(image, out, CharacterItem);
  WriteEachInBulk<1>(image, out, kTables.text);
}

void WriteDecimalList(const TBinaryCollection& image, TTextOutput& out) {
  if (InBulk(out)) return WriteDecimalListInBulk(image, out);
  WritePiece(out, DecimalItem(image[0]));
  for (TBinaryCollection::TLength i = 1; i < image.Length(); ++i) {
    const std::string_view item = CommaAndDecimalItem(image[i]);
    out.WriteFrom<4>(item.data(), item.size());
    out.EndWrite();
  }
}

void WriteHexItems(const TBinaryCollection& image, TTextOutput& out) {
  if (!InBulk(out)) return WriteEach(image, out, HexItemWithSpace);
  WriteEachInBulk<5>(image, out, kTables.hex);
}

void WriteBitStrings(const TBinaryCollection& image, TTextOutput& out) {
  if (!InBulk(out)) return WriteEach(image, out, BitString);
  WriteEachInBulk<8>(image, out, kTables.bits);
}

void PrintAsHex(const TBinaryCollection& image) {
  WriteHexLines(image, StdOut());
}

void PrintAsText(const TBinaryCollection& image) {
  WriteCharacters(image, StdOut());
  WritePiece(StdOut(), '\n');
}

void PrintAs8Bit(const TBinaryCollection& image) {
  WriteBitLines(image, StdOut());
}

void PrintAsCsv(const TBinaryCollection& image) {
  WriteDecimalList(image, StdOut());
  WritePiece(StdOut(), '\n');
}

void SaveAsBinary(const TBinaryCollection& image, const std::string& path) {
  TByteFile file(path);
  file.Write(image.Data(), static_cast<std::size_t>(image.Length()));
  file.Close();
}

void SaveAsHexText(const TBinaryCollection& image, const std::string& path) {
  SaveAsTextFile(image, path, WriteHexItems);
}

void SaveAs8Bit(const TBinaryCollection& image, const std::string& path) {
  SaveAsTextFile(image, path, WriteBitStrings);
}

void SaveAsCsv(const TBinaryCollection& image, const std::string& path) {
  SaveAsTextFile(image, path, WriteDecimalList);
}

std::string ByteToBitString(std::uint8_t value) {
  return std::string(BitString(value));
}
