/*
 * Builds the forms of all 256 byte values at compile time; the string functions return views into
 * that table, which stay valid for the whole run and have no terminating null. Only the character
 * form is worked out on each call.
 */
#include "ucommon/item_forms.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct TItemTables {
  char hex[256][5];
  char bits[256][8];
  char decimal[256][3];
  std::uint8_t decimal_length[256];
};

constexpr TItemTables kTables = [] {
  TItemTables tables{};
  for (int v = 0; v < 256; ++v) {
    char* hex = tables.hex[v];
    hex[0] = '0';
    hex[1] = 'x';
    hex[2] = kHexDigits[v >> 4];
    hex[3] = kHexDigits[v & 15];
    hex[4] = ' ';
    for (int bit = 0; bit < 8; ++bit) {
      // Bit 0 comes first, so 2 gives "01000000".
      tables.bits[v][bit] = (v >> bit) & 1 ? '1' : '0';
    }
    // Leading zeros are left out but inner ones stay: 105 gives '1', '0', '5' and length 3, while
    // 7 gives length 1.
    int length = 0;
    if (v >= 100) tables.decimal[v][length++] = static_cast<char>('0' + v / 100);
    if (v >= 10) tables.decimal[v][length++] = static_cast<char>('0' + v / 10 % 10);
    tables.decimal[v][length++] = static_cast<char>('0' + v % 10);
    tables.decimal_length[v] = static_cast<std::uint8_t>(length);
  }
  return tables;
}();

}  // namespace

std::string_view HexItemWithSpace(std::uint8_t value) {
  return {kTables.hex[value], 5};
}

std::string_view BitString(std::uint8_t value) {
  return {kTables.bits[value], 8};
}

std::string_view DecimalItem(std::uint8_t value) {
  return {kTables.decimal[value], kTables.decimal_length[value]};
}

char CharacterItem(std::uint8_t value) {
  return value >= 32 && value <= 126 ? static_cast<char>(value) : '.';
}
