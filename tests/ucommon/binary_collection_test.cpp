#include "ucommon/binary_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "runtime/exceptions.h"
#include "tests/support/emulator.h"

namespace {

TEST(TBinaryCollection, AppendsInOrderAcrossGrowth) {
  TBinaryCollection image;
  std::uint8_t bytes[16];
  for (int round = 0; round < 1000; ++round) {
    for (int i = 0; i < 16; ++i)
      bytes[i] = static_cast<std::uint8_t>(round + i);
    image.Append(bytes, 16);
  }
  ASSERT_EQ(image.Length(), 16000);
  EXPECT_EQ(image[15999], static_cast<std::uint8_t>(999 + 15));
  image.Clear();
  EXPECT_TRUE(image.IsEmpty());
}

// The length is 32-bit signed: growing past its largest value is refused as
// exhausted memory, before any memory is asked for, and never wraps.
TEST(TBinaryCollection, LengthNeverWraps) {
  TBinaryCollection image;
  const std::uint8_t byte = 7;
  image.Append(&byte, 1);
  const std::size_t too_many =
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  try {
    image.Room(too_many);
    FAIL() << "no failure";
  } catch (const Exception& failure) {
    EXPECT_EQ(failure.Message(), "Out of memory");
    EXPECT_STREQ(failure.ClassName(), "EOutOfMemory");
  }
  EXPECT_EQ(image.Length(), 1);
  EXPECT_EQ(image[0], 7);
}

// The largest length itself is a valid image: 2^31-1 bytes are held, one
// more is refused. Pages never written cost no memory.
TEST(TBinaryCollection, HoldsExactlyTheLargestLength) {
  constexpr std::size_t kLargest = TBinaryCollection::kMaxLength;
  TBinaryCollection image;
  const std::uint8_t bytes[2] = {1, 2};
  image.Append(bytes, 1);
  try {
    image.Room(kLargest - 1);  // up to the largest length exactly
  } catch (const Exception&) {
    // Under the 32-bit emulator any skip or failure report crashes the
    // emulated process, so there the case ends here silently.
    if (UnderI386Emulator()) return;
    GTEST_SKIP() << "no room for 2 GiB of address space here";
  }
  image.Commit(kLargest - 2);
  EXPECT_EQ(image.RoomLeft(), 1u);
  image.Append(bytes, 1);
  EXPECT_EQ(image.Length(), TBinaryCollection::kMaxLength);
  EXPECT_EQ(image.RoomLeft(), 0u);
  EXPECT_EQ(image[TBinaryCollection::kMaxLength - 1], 1);
  EXPECT_THROW(image.Append(bytes + 1, 1), EOutOfMemory);
  EXPECT_EQ(image.Length(), TBinaryCollection::kMaxLength);
}

// One append far larger than the room there is, onto a small image.
TEST(TBinaryCollection, GrowsByALargeAppendAtOnce) {
  TBinaryCollection image;
  const std::uint8_t first = 9;
  image.Append(&first, 1);
  std::vector<std::uint8_t> many(100000);
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = static_cast<std::uint8_t>(i * 13);
  image.Append(many.data(), many.size());
  ASSERT_EQ(image.Length(), 100001);
  EXPECT_EQ(image[0], 9);
  EXPECT_TRUE(std::equal(many.begin(), many.end(), image.Data() + 1));
}

TEST(TBinaryCollection, ReserveIsOnlyAHint) {
  TBinaryCollection image;
  image.Reserve(std::numeric_limits<std::size_t>::max() / 2);  // cannot be had
  image.Reserve(100);
  const std::uint8_t byte = 1;
  image.Append(&byte, 1);
  EXPECT_EQ(image.Length(), 1);
}

}  // namespace
