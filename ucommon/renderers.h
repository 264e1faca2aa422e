// The four console layouts and the four file writers of the byte image: the
// raw bytes, and the text forms of text_forms.h.
//
// Each visits the bytes in order and writes one item per byte. The console
// layouts end with a single LF; the files hold no line break at all. A
// failed write raises the I/O failure; output already written stays.
// The image holds at least one byte: an empty image is rendered by nobody
// (nothing is written for it), so no renderer tests for one.
#pragma once

#include <cstdint>
#include <string>

#include "ucommon/binary_collection.h"

// Console layouts, on standard output.
void PrintAsHex(const TBinaryCollection& image);   // 8 hex items a line
void PrintAsText(const TBinaryCollection& image);  // one line of characters
void PrintAs8Bit(const TBinaryCollection& image);  // 8 bit strings a line
void PrintAsCsv(const TBinaryCollection& image);   // one line of decimals

// File writers: `path` is created or replaced; the empty path writes the
// file form to standard output.
void SaveAsBinary(const TBinaryCollection& image, const std::string& path);
void SaveAsHexText(const TBinaryCollection& image, const std::string& path);
void SaveAs8Bit(const TBinaryCollection& image, const std::string& path);
void SaveAsCsv(const TBinaryCollection& image, const std::string& path);

// Eight "0"/"1" characters: position 1 shows bit 0, position 8 bit 7.
std::string ByteToBitString(std::uint8_t value);
