// Reading a hex text in two parts at once: this thread the first, a helper
// thread the second, each into its own share of the image's room.
#pragma once

#include <atomic>
#include <cstddef>

#include "ucommon/binary_collection.h"
#include "ucommon/hex_reader.h"

// Appends the records of `first` and then those of `second`, the two parts
// of one text (the first ending at a line end), to the empty `image`. Each
// part decodes into its own share of the image's room, `first_room` bytes
// and behind them `second_room`, which the image must already have
// (Spare); then the second part's bytes move down behind the first's.
//
// The outcome is that of reading the text whole: the first part's failure
// or Ctrl-Z comes first, and the second part counts only when the first
// ended cleanly. Once the second part is no longer wanted, `abandoned` is
// set: its source may end early, but what it yields then counts for
// nothing. Returns false, having read nothing, where no helper thread or
// reading buffer can be had.
bool LoadTwoParts(THexSource& first, THexSource& second,
                  std::size_t first_room, std::size_t second_room,
                  std::atomic<bool>& abandoned, TBinaryCollection& image);
