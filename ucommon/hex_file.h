// Reading a hex file from the file system.
#pragma once

#include <string>

#include "ucommon/binary_collection.h"

// Reads the Intel HEX file at `path` into `image` as LoadHexImage does,
// holding the file so that nobody writes it while it is read. The image is
// sized from the file once, so the text is never held whole.
void LoadHexFile(const std::string& path, TBinaryCollection& image);
