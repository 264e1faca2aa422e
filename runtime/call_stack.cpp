#include "runtime/call_stack.h"

#include <unwind.h>

#include <cstdint>

#include "runtime/platform.h"

namespace {

struct TWalk {
  const void* code;    // null until the frame at `code` is passed
  int frames_to_skip;  // frames before the first caller, when code is null
  const void** callers;
  std::size_t capacity;
  std::size_t count = 0;
};

_Unwind_Reason_Code VisitFrame(_Unwind_Context* context, void* data) {
  TWalk& walk = *static_cast<TWalk*>(data);
  int before_instruction = 0;
  const std::uintptr_t ip = _Unwind_GetIPInfo(context, &before_instruction);
  if (walk.code != nullptr) {
    if (platform::UnwindsAt(ip, walk.code)) walk.code = nullptr;
    return _URC_NO_REASON;
  }
  if (walk.frames_to_skip > 0) {
    --walk.frames_to_skip;
    return _URC_NO_REASON;
  }
  const void* address = reinterpret_cast<const void*>(ip);
  if (ip == 0 || !platform::IsInImage(address)) return _URC_END_OF_STACK;
  walk.callers[walk.count++] = address;
  return walk.count == walk.capacity ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

// Kept out of line: with a null `code` the frames to skip are counted from
// here.
__attribute__((noinline)) std::size_t WalkCallers(const void* code,
                                                  const void** callers,
                                                  std::size_t capacity) {
  if (capacity == 0) return 0;
  // The first frame the unwinder shows is this one; with a null `code` the
  // next is the routine that called us, whose callers are wanted.
  TWalk walk{code, code ? 0 : 2, callers, capacity};
  _Unwind_Backtrace(VisitFrame, &walk);
  if (walk.code != nullptr) return 0;
  return walk.count;
}
