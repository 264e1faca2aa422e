// The text forms of one byte, as lookup tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// "0x" and two upper-case hex digits, then the item separator " ".
std::string_view HexItemWithSpace(std::uint8_t value);

// Eight "0"/"1" characters; the first shows bit 0, the last bit 7.
std::string_view BitString(std::uint8_t value);

// The value in decimal: "0" to "255", no filling.
std::string_view DecimalItem(std::uint8_t value);

// The character itself when printable (32 to 126), otherwise ".".
char CharacterItem(std::uint8_t value);
