#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/platform.h"

namespace {

struct TErrnoCase {
  int code;
  platform::TAccess access;
  std::uint16_t number;
};

TEST(MapOsError, PosixCodes) {
  using platform::TAccess;
  // clang-format off
  const TErrnoCase cases[] = {
      {ENOENT, TAccess::kReading, 2},   {ENOTDIR, TAccess::kReading, 3},
      {EMFILE, TAccess::kReading, 4},   {ENFILE, TAccess::kWriting, 4},
      {EACCES, TAccess::kWriting, 5},   {EPERM, TAccess::kWriting, 5},
      {EISDIR, TAccess::kWriting, 5},   {EWOULDBLOCK, TAccess::kReading, 5},
      {ETXTBSY, TAccess::kWriting, 5},  {ENOTEMPTY, TAccess::kWriting, 5},
      {EEXIST, TAccess::kWriting, 5},   {EBADF, TAccess::kWriting, 6},
      {EROFS, TAccess::kWriting, 150},  {ENXIO, TAccess::kReading, 151},
      {ENOMEDIUM, TAccess::kReading, 152},
      {EIO, TAccess::kWriting, 160},    {EIO, TAccess::kReading, 161},
      {ENOSPC, TAccess::kWriting, 101}, {EDQUOT, TAccess::kWriting, 101},
      // No row: the code itself.
      {ELOOP, TAccess::kWriting, ELOOP},
      {ENAMETOOLONG, TAccess::kReading, ENAMETOOLONG},
  };
  // clang-format on
  for (const TErrnoCase& c : cases) {
    EXPECT_EQ(platform::MapOsError(c.code, c.access), c.number) << c.code;
  }
}

}  // namespace
