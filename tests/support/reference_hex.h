// A plain, unoptimised reading of Intel HEX by the same rules as quarnel's
// reader, written field by field, to hold the fast reader against in tests
// and fuzzing.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

struct TOutcome {
  bool ok = true;
  std::vector<std::uint8_t> bytes;
  std::string message;  // when !ok
};

inline TOutcome Failure(std::string message) {
  TOutcome outcome;
  outcome.ok = false;
  outcome.message = std::move(message);
  return outcome;
}

// One line, without its line end.
inline TOutcome DecodeLine(std::string_view line) {
  static const std::string kDigits = "0123456789ABCDEF";
  bool bad = false;
  // The digits of the field that lie on the line.
  auto field = [&](std::size_t at, std::size_t width) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + width && i < line.size(); ++i) {
      const char c =
          static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
      const std::size_t digit = c == '\0' ? std::string::npos : kDigits.find(c);
      if (digit == std::string::npos) bad = true;
      value = value * 16 +
              static_cast<unsigned>(digit == std::string::npos ? 0 : digit);
    }
    return value;
  };
  const auto bad_digit = [] {
    return Failure("Invalid hex data, is file corrupted or invalid?");
  };
  if (line.empty() || line[0] != ':')
    return Failure("Invalid hex file or file corrupted");
  const unsigned count = field(1, 2);
  if (bad) return bad_digit();
  if (count == 0) return {};
  if (count > 16) return Failure("Invalid hex file format");
  const unsigned address = field(3, 4);
  unsigned sum = count + (address >> 8) + (address & 0xFF) + field(7, 2);
  TOutcome outcome;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned value = field(9 + 2 * i, 2);
    sum += value;
    outcome.bytes.push_back(static_cast<std::uint8_t>(value));
  }
  const unsigned stored = field(9 + 2 * count, 2);
  if (bad) return bad_digit();
  const unsigned computed = (0u - sum) & 0xFF;
  // A checksum field that is not wholly on the line never passes.
  if (line.size() < 11 + 2 * count || stored != computed) {
    char message[32];
    std::snprintf(message, sizeof message, "Checksum error 0x%X", computed);
    return Failure(message);
  }
  return outcome;
}

// A whole file: lines end at LF, CR or CR LF; a Ctrl-Z ends the input.
inline TOutcome LoadText(std::string_view text) {
  TOutcome image;
  std::size_t at = 0;
  while (at < text.size() && text[at] != 26) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' &&
           text[end] != 26) {
      ++end;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '\n') {
      ++at;
    } else if (at < text.size() && text[at] == '\r') {
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    }
    TOutcome record = DecodeLine(line);
    if (!record.ok) {
      record.bytes = image.bytes;  // what was loaded before the failure
      return record;
    }
    image.bytes.insert(image.bytes.end(), record.bytes.begin(),
                       record.bytes.end());
  }
  return image;
}

}  // namespace reference
