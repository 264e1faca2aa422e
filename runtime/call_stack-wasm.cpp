// The call stack in the web page: WebAssembly code has no unwinder to walk
// and no addresses a report could name, so no caller is ever listed.
#include "runtime/call_stack.h"

std::size_t WalkCallers(const void*, const void**, std::size_t) { return 0; }
