/*
 * Each text renderer picks the screen or file form from its format's row and hands it to WriteText
 * with the image; SaveAsBinary alone bypasses the forms and writes the image's bytes unchanged.
 */
#include "ucommon/renderers.h"

#include "runtime/files.h"
#include "runtime/standard_streams.h"
#include "ucommon/item_forms.h"
#include "ucommon/output_format.h"

namespace {

// The console layout, and the text file, of `format`, as its row names them.
void Print(TOutputFormat format, const TBinaryCollection& image) {
  WriteText(*FormatRow(format).screen, image, StdOut());
}

// The row's file pointer is dereferenced untested, so `format` must be one whose row has a text
// file form.
void Save(TOutputFormat format, const TBinaryCollection& image,
          const std::string& path) {
  TTextFile file(path);
  WriteText(*FormatRow(format).file, image, file.Output());
  file.Close();
}

}  // namespace

void PrintAsHex(const TBinaryCollection& image) { Print(ofBinary, image); }
void PrintAsText(const TBinaryCollection& image) { Print(ofText, image); }
void PrintAs8Bit(const TBinaryCollection& image) { Print(of8Bit, image); }
void PrintAsCsv(const TBinaryCollection& image) { Print(ofCsv, image); }

void SaveAsBinary(const TBinaryCollection& image, const std::string& path) {
  TByteFile file(path);
  file.Write(image.Data(), static_cast<std::size_t>(image.Length()));
  file.Close();
}

// ofText means characters on the console but hex items in the file.
void SaveAsHexText(const TBinaryCollection& image, const std::string& path) {
  Save(ofText, image, path);
}

void SaveAs8Bit(const TBinaryCollection& image, const std::string& path) {
  Save(of8Bit, image, path);
}

void SaveAsCsv(const TBinaryCollection& image, const std::string& path) {
  Save(ofCsv, image, path);
}

// Reads in reverse of usual binary notation: 6 gives "01100000".
std::string ByteToBitString(std::uint8_t value) {
  return std::string(BitString(value));
}
