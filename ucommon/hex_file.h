// Reading a hex file from the file system.
#pragma once

#include <string>

#include "runtime/files.h"
#include "ucommon/binary_collection.h"
#include "ucommon/hex_source.h"
#include "ucommon/record_map.h"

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

// The map of the records of the file at `path` (record_map.h); a file that
// cannot be opened or read gives a map of the records read before (none
// where it could not be opened) with the failure's message.
TRecordMap MapHexFile(const std::string& path);

// The same as JSON (RecordMapJson).
std::string MapHexFileJson(const std::string& path);
