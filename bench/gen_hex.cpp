// Writes a deterministic pseudo-random image of a given size as Intel HEX,
// laid out as objcopy lays it out: 16 data bytes a record, CR LF, and an
// extended linear address record at every 64 KiB boundary.
//
//   gen_hex SIZE OUT.hex [OUT.bin]    SIZE in bytes, or with a K, M or G suffix
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/hex_records.h"

namespace {

std::string Record(TRecordType type, unsigned address, const std::uint8_t* data,
                   unsigned count) {
  return hex_records::Record(type, address, data, count) + "\r\n";
}

std::uint64_t ParseSize(const char* text) {
  char* end = nullptr;
  std::uint64_t size = std::strtoull(text, &end, 10);
  switch (*end) {
    case 'G':
      size <<= 10;
      [[fallthrough]];
    case 'M':
      size <<= 10;
      [[fallthrough]];
    case 'K':
      size <<= 10;
      break;
    default:
      break;
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_hex SIZE OUT.hex [OUT.bin]\n");
    return 2;
  }
  const std::uint64_t size = ParseSize(argv[1]);
  std::FILE* hex = std::fopen(argv[2], "wb");
  std::FILE* bin = argc > 3 ? std::fopen(argv[3], "wb") : nullptr;
  if (!hex || (argc > 3 && !bin)) {
    std::perror("gen_hex");
    return 1;
  }
  std::uint64_t state =
      0x9E3779B97F4A7C15ull;  // fixed seed: same bytes every run
  std::uint8_t data[16];
  std::string out;
  for (std::uint64_t at = 0; at < size; at += 16) {
    if (at % 65536 == 0 && at > 0) {
      const std::uint8_t upper[2] = {static_cast<std::uint8_t>(at >> 24),
                                     static_cast<std::uint8_t>(at >> 16)};
      out += Record(TRecordType::kExtendedLinearAddress, 0, upper, 2);
    }
    const unsigned count =
        size - at < 16 ? static_cast<unsigned>(size - at) : 16;
    for (unsigned i = 0; i < count; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      data[i] = static_cast<std::uint8_t>(state >> 24);
    }
    out += Record(TRecordType::kData, static_cast<unsigned>(at & 0xFFFF), data,
                  count);
    if (bin) std::fwrite(data, 1, count, bin);
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), hex);
      out.clear();
    }
  }
  out += ":00000001FF\r\n";
  std::fwrite(out.data(), 1, out.size(), hex);
  const bool failed = std::fclose(hex) != 0 || (bin && std::fclose(bin) != 0);
  return failed ? 1 : 0;
}
