#include "ucommon/renderers.h"

#include "runtime/files.h"
#include "runtime/standard_streams.h"
#include "ucommon/item_forms.h"
#include "ucommon/text_forms.h"

namespace {

void SaveAsTextFile(const TBinaryCollection& image, const std::string& path,
                    const TTextForm& form) {
  TTextFile file(path);
  WriteText(form, image, file.Output());
  file.Close();
}

}  // namespace

void PrintAsHex(const TBinaryCollection& image) {
  WriteText(kHexLines, image, StdOut());
}

void PrintAsText(const TBinaryCollection& image) {
  WriteText(kCharacterLine, image, StdOut());
}

void PrintAs8Bit(const TBinaryCollection& image) {
  WriteText(kBitLines, image, StdOut());
}

void PrintAsCsv(const TBinaryCollection& image) {
  WriteText(kDecimalLine, image, StdOut());
}

void SaveAsBinary(const TBinaryCollection& image, const std::string& path) {
  TByteFile file(path);
  file.Write(image.Data(), static_cast<std::size_t>(image.Length()));
  file.Close();
}

void SaveAsHexText(const TBinaryCollection& image, const std::string& path) {
  SaveAsTextFile(image, path, kHexItems);
}

void SaveAs8Bit(const TBinaryCollection& image, const std::string& path) {
  SaveAsTextFile(image, path, kBitStrings);
}

void SaveAsCsv(const TBinaryCollection& image, const std::string& path) {
  SaveAsTextFile(image, path, kDecimalList);
}

std::string ByteToBitString(std::uint8_t value) {
  return std::string(BitString(value));
}
