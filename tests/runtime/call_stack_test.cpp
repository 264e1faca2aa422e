#include "runtime/call_stack.h"

#include <gtest/gtest.h>

#include "runtime/platform.h"
#include "tests/support/code_address.h"

namespace {

struct TWalked {
  const void* callers[300];
  std::size_t count;
};

__attribute__((noinline)) void WalkFromHere(TWalked& walked,
                                            std::size_t capacity) {
  walked.count = WalkCallers(nullptr, walked.callers, capacity);
  asm volatile("");  // no tail call: this frame stays on the stack
}

__attribute__((noinline)) void CallsTheWalker(TWalked& walked,
                                              std::size_t capacity) {
  WalkFromHere(walked, capacity);
  asm volatile("");
}

// Innermost first: the walk begins at the walking routine's caller and
// lists only the program's own code, ending before the system's start-up.
TEST(WalkCallers, CallersOfTheCallerInnermostFirst) {
  TWalked walked{};
  CallsTheWalker(walked, 300);
  ASSERT_GE(walked.count, 2u);
  EXPECT_LT(walked.count, 300u);
  EXPECT_TRUE(LiesIn(walked.callers[0], &CallsTheWalker));
  for (std::size_t i = 0; i < walked.count; ++i)
    EXPECT_TRUE(platform::IsInImage(walked.callers[i])) << i;
}

TEST(WalkCallers, StopsAtItsCapacity) {
  TWalked walked{};
  CallsTheWalker(walked, 1);
  ASSERT_EQ(walked.count, 1u);
  EXPECT_TRUE(LiesIn(walked.callers[0], &CallsTheWalker));
  // No room at all: nothing walked, nothing written.
  const void* untouched = &walked;
  EXPECT_EQ(WalkCallers(nullptr, &untouched, 0), 0u);
  EXPECT_EQ(untouched, &walked);
}

// A routine's entry is never a return address: nothing runs there now.
TEST(WalkCallers, NothingForCodeNotOnTheStack) {
  const void* callers[4];
  EXPECT_EQ(
      WalkCallers(reinterpret_cast<const void*>(&CallsTheWalker), callers, 4),
      0u);
}

TEST(IsInImage, OwnCodeOnly) {
  EXPECT_TRUE(
      platform::IsInImage(reinterpret_cast<const void*>(&WalkFromHere)));
  int on_the_stack = 0;
  EXPECT_FALSE(platform::IsInImage(&on_the_stack));
  EXPECT_FALSE(platform::IsInImage(nullptr));
}

}  // namespace
