// The text forms of one byte, as lookup tables: every form is a fixed-size
// copy, so writing an item costs a few instructions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace item_forms {

// Each form is padded to a power of two, so that a writer may copy a whole
// entry in one move and count only the form's own length.
struct TTables {
  char hex[256][8];    // "0x4F " and padding
  char bits[256][16];  // "11110010 ", bit 0 first, and padding
  // ",79", padding, and in the last character the item's length with its
  // comma, so that one load of an entry gives both.
  char decimal[256][8];
  char text[256][1];  // the character, or "." if not printable
};

constexpr TTables MakeTables() {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  TTables tables{};
  for (int v = 0; v < 256; ++v) {
    char* hex = tables.hex[v];
    hex[0] = '0';
    hex[1] = 'x';
    hex[2] = kHexDigits[v >> 4];
    hex[3] = kHexDigits[v & 15];
    hex[4] = ' ';
    for (int bit = 0; bit < 8; ++bit) {
      tables.bits[v][bit] = (v >> bit) & 1 ? '1' : '0';
    }
    tables.bits[v][8] = ' ';
    int length = 0;
    char* decimal = tables.decimal[v] + 1;
    tables.decimal[v][0] = ',';
    if (v >= 100) decimal[length++] = static_cast<char>('0' + v / 100);
    if (v >= 10) decimal[length++] = static_cast<char>('0' + v / 10 % 10);
    decimal[length++] = static_cast<char>('0' + v % 10);
    tables.decimal[v][7] = static_cast<char>(length + 1);
    tables.text[v][0] = v >= 32 && v <= 126 ? static_cast<char>(v) : '.';
  }
  return tables;
}

inline constexpr TTables kTables = MakeTables();

}  // namespace item_forms

// Eight "0"/"1" characters; the first shows bit 0, the last bit 7.
inline std::string_view BitString(std::uint8_t value) {
  return {item_forms::kTables.bits[value], 8};
}

// The value in decimal: "0" to "255", no filling.
inline std::string_view DecimalItem(std::uint8_t value) {
  const char* entry = item_forms::kTables.decimal[value];
  return {entry + 1, static_cast<std::size_t>(entry[7] - 1)};
}

// The value separator "," and the value in decimal; the four characters at
// its start may be read as one block.
inline std::string_view CommaAndDecimalItem(std::uint8_t value) {
  const char* entry = item_forms::kTables.decimal[value];
  return {entry, static_cast<std::size_t>(entry[7])};
}

// The character itself when printable (32 to 126), otherwise ".".
inline char CharacterItem(std::uint8_t value) {
  return item_forms::kTables.text[value][0];
}
