// The calling routines on the current stack, for the failure reports.
//
// The walk goes by the compiler's unwinder, the one that exceptions travel
// by, so it needs no frame pointers and allocates nothing. It lists only the
// program's own code and ends at the first frame outside its image: the
// system's start-up code that called main on Linux, and on Windows the
// system code that called the C runtime's start routine linked into the .exe.
#pragma once

#include <cstddef>

// Writes the return addresses of the routines that called the routine
// running at `code`, innermost first, into `callers` (at most `capacity`)
// and gives their number. A null `code` stands for the routine that calls
// WalkCallers. When no frame on the stack runs at `code` the result is 0.
std::size_t WalkCallers(const void* code, const void** callers,
                        std::size_t capacity);
