#include "ucommon/hex_file.h"

#include "runtime/exceptions.h"
#include "ucommon/hex_reader.h"
#include "ucommon/record_layout.h"
#include "ucommon/record_map.h"
#include "ucommon/run_decoders.h"

namespace {

// The most bytes that `characters` of hex text can yield: no record gives
// more than 16 bytes for its 43 characters, so this much room is never too
// little; what stays untouched costs nothing.
std::uint64_t RoomFor(std::uint64_t characters) {
  return (characters / kExaminedLength + 1) * kMaxRecordBytes;
}

}  // namespace

void LoadHexFile(const std::string& path, TBinaryCollection& image) {
  image.Clear();
  // A forced decoder that this processor cannot run is refused before the
  // file is touched, whatever the file holds.
  ActiveRunDecoder();
  TInputFile file(path);
  image.Reserve(RoomFor(file.SizeHint()));
  TFileSource source(file);
  LoadHexImage(source, image);
  file.Close();
}

TRecordMap MapHexFile(const std::string& path) {
  try {
    ActiveRunDecoder();
    TInputFile file(path);
    TFileSource source(file);
    TRecordMap map = MapRecords(source);
    file.Close();
    return map;
  } catch (const Exception& failure) {
    TRecordMap map;
    map.failure = failure.Message();
    return map;
  }
}

std::string MapHexFileJson(const std::string& path) {
  return RecordMapJson(MapHexFile(path));
}
