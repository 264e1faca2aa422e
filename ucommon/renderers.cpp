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

// Forms the image in blocks of whole groups of eight bytes, as many groups
// as the stream's buffer takes when a group yields at most `most_per_group`
// characters. `form(at, bytes, from, to)` writes the items of bytes [from,
// to) at `at` and returns where it stopped.
template <class TForm>
void FormInBlocks(const TBinaryCollection& image, TTextOutput& out,
                  std::size_t most_per_group, TForm form) {
  const std::uint8_t* data = image.Data();
  const std::size_t length = static_cast<std::size_t>(image.Length());
  const std::size_t groups =
      std::max<std::size_t>((out.Capacity() - kSlack) / most_per_group, 1);
  const std::size_t block = groups * 8;
  for (std::size_t start = 0; start < length; start += block) {
    char* const first = out.Room(groups * most_per_group + kSlack);
    char* const at = form(first, data, start, std::min(length, start + block));
    out.Commit(static_cast<std::size_t>(at - first));
  }
}

// Items of kItem characters, each copied as a whole padded table entry.
template <std::size_t kItem, std::size_t kStride>
char* PutItems(char* at, const std::uint8_t* bytes, std::size_t count,
               const char (&table)[256][kStride]) {
  for (std::size_t k = 0; k < count; ++k) {
    std::memcpy(at, table[bytes[k]], kStride);
    at += kItem;
  }
  return at;
}

// The text form of `count` bytes, sixteen at a time: a byte from 32 to 126
// stands for itself, any other for ".".
char* PutCharacters(char* at, const std::uint8_t* bytes, std::size_t count) {
  using TChars = std::uint8_t __attribute__((vector_size(16)));
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    TChars c;
    std::memcpy(&c, bytes + k, sizeof c);
    const TChars printable = reinterpret_cast<TChars>(c - 32 < 95);
    const TChars shown = (c & printable) | ('.' & ~printable);
    std::memcpy(at + k, &shown, sizeof shown);
  }
  for (; k < count; ++k) at[k] = CharacterItem(bytes[k]);
  return at + count;
}

// One item per byte, with nothing between them.
template <class TItem>
void WriteEach(const TBinaryCollection& image, TTextOutput& out, TItem item) {
  for (TBinaryCollection::TLength i = 0; i < image.Length(); ++i) {
    WritePiece(out, item(image[i]));
  }
}

template <std::size_t kItem, std::size_t kStride>
void WriteEachInBulk(const TBinaryCollection& image, TTextOutput& out,
                     const char (&table)[256][kStride]) {
  FormInBlocks(image, out, 8 * kItem,
               [&](char* at, const std::uint8_t* data, std::size_t from,
                   std::size_t to) {
                 return PutItems<kItem>(at, data + from, to - from, table);
               });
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

// The lines of bytes [from, to); `from` starts a line.
template <std::size_t kItem, std::size_t kStride>
char* PutLines(char* at, const std::uint8_t* data, std::size_t from,
               std::size_t to, const char (&table)[256][kStride]) {
  for (std::size_t i = from; i < to; i += 8) {
    if (i != 0) *at++ = '\n';
    const std::size_t on_line = std::min<std::size_t>(8, to - i);
    at =
        PutItems<kItem>(at, data + i, std::min<std::size_t>(on_line, 4), table);
    if (on_line > 4) {
      *at++ = '\t';
      at = PutItems<kItem>(at, data + i + 4, on_line - 4, table);
    }
  }
  return at;
}

// The same in bulk. Blocks hold whole lines, so each starts a line.
template <std::size_t kItem, std::size_t kStride>
void WriteGroupedLinesInBulk(const TBinaryCollection& image, TTextOutput& out,
                             const char (&table)[256][kStride]) {
  constexpr std::size_t kLine = 8 * kItem + 2;  // with its TAB and line break
  FormInBlocks(image, out, kLine,
               [&](char* at, const std::uint8_t* data, std::size_t from,
                   std::size_t to) {
                 return PutLines<kItem>(at, data, from, to, table);
               });
  WritePiece(out, '\n');
}

// The decimal values of bytes [from, to), each after a comma but the very
// first.
char* PutDecimals(char* at, const std::uint8_t* data, std::size_t from,
                  std::size_t to) {
  std::size_t i = from;
  if (i == 0) {
    std::memcpy(at, kTables.decimal[data[0]] + 1, 3);
    at += kTables.decimal_length[data[0]];
    ++i;
  }
  for (; i < to; ++i) {
    std::memcpy(at, kTables.decimal[data[i]], 4);
    at += kTables.decimal_length[data[i]] + 1u;
  }
  return at;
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
  FormInBlocks(
      image, out, 8,
      [](char* at, const std::uint8_t* data, std::size_t from, std::size_t to) {
        return PutCharacters(at, data + from, to - from);
      });
}

void WriteDecimalList(const TBinaryCollection& image, TTextOutput& out) {
  if (InBulk(out)) return FormInBlocks(image, out, 8 * 4, PutDecimals);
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
