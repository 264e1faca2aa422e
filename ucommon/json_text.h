// Text for the JSON that the web page is given.
#pragma once

#include <string>
#include <string_view>

// `text` as a JSON string, quotes included. The texts given are the
// program's own (messages, descriptions, names): only the double quote and
// the backslash need escaping, and no control character is among them.
std::string JsonString(std::string_view text);
