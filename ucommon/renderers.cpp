#include "ucommon/renderers.h"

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

// One item per byte, with nothing between them.
template <class TItem>
void WriteEach(const TBinaryCollection& image, TTextOutput& out, TItem item) {
  for (TBinaryCollection::TLength i = 0; i < image.Length(); ++i) {
    WritePiece(out, item(image[i]));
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

void SaveAsTextFile(const TBinaryCollection& image, const std::string& path,
                    void (*form)(const TBinaryCollection&, TTextOutput&)) {
  TTextFile file(path);
  form(image, file.Output());
  file.Close();
}

}  // namespace

void WriteHexLines(const TBinaryCollection& image, TTextOutput& out) {
  WriteGroupedLines(image, out, HexItemWithSpace);
}

void WriteBitLines(const TBinaryCollection& image, TTextOutput& out) {
  WriteGroupedLines(image, out, BitStringWithSpace);
}

void WriteCharacters(const TBinaryCollection& image, TTextOutput& out) {
  WriteEach(image, out, CharacterItem);
}

void WriteDecimalList(const TBinaryCollection& image, TTextOutput& out) {
  WritePiece(out, DecimalItem(image[0]));
  for (TBinaryCollection::TLength i = 1; i < image.Length(); ++i) {
    const std::string_view item = CommaAndDecimalItem(image[i]);
    out.WriteFrom<4>(item.data(), item.size());
    out.EndWrite();
  }
}

void WriteHexItems(const TBinaryCollection& image, TTextOutput& out) {
  WriteEach(image, out, HexItemWithSpace);
}

void WriteBitStrings(const TBinaryCollection& image, TTextOutput& out) {
  WriteEach(image, out, BitString);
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
