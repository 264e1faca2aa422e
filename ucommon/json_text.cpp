/*
 * Quotes a text, putting a backslash before each quote or backslash.
 */
#include "ucommon/json_text.h"

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + '"';
}
