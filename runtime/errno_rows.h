// The POSIX error codes with a failure number of their own, by name: the
// one table that the POSIX backend maps errno with, and that the web
// backend maps its host's error names with (node gives those names, in the
// npm package). Included by backends only.
#pragma once

#include <cerrno>
#include <cstdint>

#include "runtime/failures.h"

namespace platform {

struct TErrnoRow {
  int code;
  const char* name;
  std::uint16_t failure;
};

#define QUARNEL_ERRNO_ROW(code, failure) \
  { code, #code, failure }

// EIO is a read or a write fault by direction and so is mapped by the
// backends themselves.
inline constexpr TErrnoRow kErrnoRows[] = {
    QUARNEL_ERRNO_ROW(ENOENT, kFileNotFound),
    QUARNEL_ERRNO_ROW(ENOTDIR, kPathNotFound),
    QUARNEL_ERRNO_ROW(EMFILE, kTooManyOpenFiles),
    QUARNEL_ERRNO_ROW(ENFILE, kTooManyOpenFiles),
    QUARNEL_ERRNO_ROW(EACCES, kAccessDenied),
    QUARNEL_ERRNO_ROW(EPERM, kAccessDenied),
    QUARNEL_ERRNO_ROW(EISDIR, kAccessDenied),
    // Somebody else's hold bars ours.
    QUARNEL_ERRNO_ROW(EWOULDBLOCK, kAccessDenied),
    QUARNEL_ERRNO_ROW(ETXTBSY, kAccessDenied),  // a running program's file
    QUARNEL_ERRNO_ROW(ENOTEMPTY, kAccessDenied),
    QUARNEL_ERRNO_ROW(EEXIST, kAccessDenied),
    QUARNEL_ERRNO_ROW(EBADF, kInvalidHandle),
    QUARNEL_ERRNO_ROW(EROFS, kWriteProtected),
    QUARNEL_ERRNO_ROW(ENXIO, kNoSuchUnit),
    QUARNEL_ERRNO_ROW(ENODEV, kNoSuchUnit),
    QUARNEL_ERRNO_ROW(ENOMEDIUM, kDriveNotReady),
    QUARNEL_ERRNO_ROW(ENOSPC, kDiskFull),
    QUARNEL_ERRNO_ROW(EDQUOT, kDiskFull),
    // The file-size limit, which is the medium's end here.
    QUARNEL_ERRNO_ROW(EFBIG, kDiskFull),
};

#undef QUARNEL_ERRNO_ROW

}  // namespace platform
