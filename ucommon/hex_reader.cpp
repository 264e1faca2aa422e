#include "ucommon/hex_reader.h"

#include "ucommon/record_layout.h"
#include "ucommon/record_runs.h"

void DecodeHexRecord(std::string_view line, TBinaryCollection& bytes) {
  bytes.Clear();
  std::uint8_t record[kMaxRecordBytes];
  bytes.Append(record, DecodeRecordBytes(line, record));
}

void LoadHexImage(THexSource& source, TBinaryCollection& image) {
  image.Clear();
  TLineScanner scanner(source);
  std::uint8_t near_limit[kMaxRecordBytes];
  while (!scanner.AtEnd()) {
    // Runs of usual records go straight into the room the image already
    // has; what breaks a run takes the record-by-record path below.
    const std::size_t spare_records = image.Spare() / kMaxRecordBytes;
    if (spare_records > 0) {
      std::size_t used = 0;
      const std::size_t records = DecodeRunOfRecords(
          scanner.Ahead(), image.Room(0), spare_records, used);
      scanner.Consume(used);
      image.Commit(records * kMaxRecordBytes);
      if (records > 0) continue;
    }
    // Decoded in place: the bytes count only once the record has passed.
    // Within 16 bytes of the largest length the image cannot offer a full
    // record's room, yet a shorter record may still fit: there a record is
    // decoded aside and appended by its true size.
    const bool in_place = image.RoomLeft() >= kMaxRecordBytes;
    std::uint8_t* bytes = in_place ? image.Room(kMaxRecordBytes) : near_limit;
    const std::size_t count = ReadRecord(scanner, bytes).count;
    if (in_place) {
      image.Commit(count);
    } else {
      image.Append(near_limit, count);
    }
  }
}
