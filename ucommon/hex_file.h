// Reading a hex file from the file system.
#pragma once

#include <string>

#include "runtime/files.h"
#include "ucommon/binary_collection.h"
#include "ucommon/hex_source.h"

// The reader's source over an open input file.
class TFileSource : public THexSource {
 public:
  explicit TFileSource(TInputFile& file) : FFile(file) {}
  std::string_view Next() override { return FFile.Next(); }

 private:
  TInputFile& FFile;
};

// Reads the Intel HEX file at `path` into `image` as LoadHexImage does,
// holding the file so that nobody writes it while it is read. The image is
// sized from the file once, so the text is never held whole.
void LoadHexFile(const std::string& path, TBinaryCollection& image);

// The map of the records of the file at `path` (record_map.h) as JSON; a
// file that cannot be opened or read gives a map of no records with the
// failure's message.
std::string MapHexFileJson(const std::string& path);
