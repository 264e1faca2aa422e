// Splitting of a whole command-line string into arguments, for systems that
// hand a program one string rather than a list.
#pragma once

#include <string>
#include <vector>

// The arguments of `command_line`, without its first word (the program as
// it was invoked). Words are separated by runs of characters with codes 1
// to 32. A double quote switches quoting on or off and is dropped; while
// quoting is on, separators belong to the word. Two double quotes in a row
// are both dropped and leave quoting as it was. A word of quotes only is an
// empty argument.
std::vector<std::string> SplitCommandLine(const std::string& command_line);
