// The POSIX backend of platform.h.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "runtime/errno_rows.h"
#include "runtime/failures.h"
#include "runtime/platform.h"

// Start of the program's own image and end of its code, placed there by the
// GNU and LLVM linkers.
extern "C" const char __executable_start[];
extern "C" const char __etext[];

namespace platform {

namespace {

// Whether the directory part of `path` exists, to tell a missing file from
// a missing directory.
bool DirectoryOfExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the opened target is a regular file, which is held and emptied.
// A failed query is the open's failure: written over unemptied, the old
// file's tail would stay behind the new output.
std::uint16_t QueryRegular(int fd, bool& regular) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return MapOsError(errno, TAccess::kWriting);
  regular = S_ISREG(info.st_mode);
  return kNoFailure;
}

// Empties a file that holds something. An empty one (a new one) is left
// alone: truncating it anyway makes ext4 write the file out at its close, as
// it does when an old file's contents are replaced. Its size is looked at
// only once the hold is ours.
std::uint16_t Empty(int fd) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_size == 0) return kNoFailure;
  if (::ftruncate(fd, 0) != 0) return MapOsError(errno, TAccess::kWriting);
  return kNoFailure;
}

// Takes the hold: shared for a reader, so that any number of runs may read
// one input at once, exclusive for a writer; a hold of the other kind (or
// any other hold, for a writer) refuses it. Callers hold regular files only:
// a device, a FIFO or a terminal has no contents for two writers to mix up,
// so it is shared as the system shares it. A file system without flock
// support gives no exclusion rather than no conversion.
std::uint16_t Hold(int fd, int kind) {
  if (::flock(fd, kind | LOCK_NB) == 0) return kNoFailure;
  return errno == EWOULDBLOCK ? kAccessDenied : kNoFailure;
}

// Waits until `fd` can take or give bytes again: a standard stream may have
// been made non-blocking by whoever shares it, and a full pipe is no reason
// to fail.
void AwaitReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

bool MustWait(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

}  // namespace

std::uint16_t MapOsError(int code, TAccess access) {
  if (code == EIO)
    return access == TAccess::kReading ? kReadFault : kWriteFault;
  for (const TErrnoRow& row : kErrnoRows) {
    if (row.code == code) return row.failure;
  }
  return UnmappedCode(code);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool IsExistingFile(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 &&
         !S_ISDIR(info.st_mode);
}

FileHandle StandardInput() { return STDIN_FILENO; }
FileHandle StandardOutput() { return STDOUT_FILENO; }
FileHandle StandardError() { return STDERR_FILENO; }

bool IsConsole(FileHandle handle) {
  return ::isatty(static_cast<int>(handle)) == 1;
}

std::uint16_t OpenForReading(const std::string& path, FileHandle& handle) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT && !DirectoryOfExists(path)) return kPathNotFound;
    return MapOsError(code, TAccess::kReading);
  }
  if (IsRegularFile(fd)) {
    if (const std::uint16_t refused = Hold(fd, LOCK_SH)) {
      ::close(fd);
      return refused;
    }
  }
  handle = fd;
  return kNoFailure;
}

std::uint16_t CreateForWriting(const std::string& path, bool with_read,
                               FileHandle& handle) {
  // A FIFO opened for reading as well waits for no reader and drops what it
  // holds when it is closed, so only a regular file (or a new one) gets the
  // read access.
  struct stat existing;
  if (with_read && ::stat(path.c_str(), &existing) == 0 &&
      !S_ISREG(existing.st_mode)) {
    with_read = false;
  }
  // No O_TRUNC: the file is emptied only once the hold is ours.
  const int flags =
      (with_read ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOCTTY;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT)
      return kPathNotFound;  // O_CREAT: a directory is missing
    return MapOsError(code, TAccess::kWriting);
  }
  bool regular = false;
  std::uint16_t failure = QueryRegular(fd, regular);
  if (failure == kNoFailure && regular) {
    failure = Hold(fd, LOCK_EX);
    if (failure == kNoFailure) failure = Empty(fd);
  }
  if (failure != kNoFailure) {
    ::close(fd);
    return failure;
  }
  handle = fd;
  return kNoFailure;
}

std::uint64_t RegularFileSize(FileHandle handle) {
  struct stat info;
  if (::fstat(static_cast<int>(handle), &info) != 0 || !S_ISREG(info.st_mode)) {
    return 0;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint16_t ReadSome(FileHandle handle, void* buffer, std::size_t size,
                       std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kNoFailure;
    }
    if (MustWait(errno)) {
      AwaitReady(static_cast<int>(handle), POLLIN);
    } else if (errno != EINTR) {
      return MapOsError(errno, TAccess::kReading);
    }
  }
}

std::uint16_t WriteAll(FileHandle handle, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle), next, size);
    if (n < 0) {
      if (MustWait(errno)) {
        AwaitReady(static_cast<int>(handle), POLLOUT);
      } else if (errno != EINTR) {
        return MapOsError(errno, TAccess::kWriting);
      }
      continue;
    }
    if (n == 0) return kDiskFull;
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return kNoFailure;
}

std::uint16_t Close(FileHandle handle) {
  // Not retried on EINTR: the descriptor is released whatever close says,
  // and bytes it may not have written out are a failure to report.
  if (::close(static_cast<int>(handle)) == 0) return kNoFailure;
  return MapOsError(errno, TAccess::kWriting);
}

void PreferLargePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // Only whole large pages inside the block can be backed so.
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  (void)block;
  (void)size;
#endif
}

std::uint32_t ImageOffset(const void* address) {
  return static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(address) -
      reinterpret_cast<std::uintptr_t>(__executable_start));
}

bool IsInImage(const void* address) {
  const auto code = reinterpret_cast<std::uintptr_t>(address);
  return code >= reinterpret_cast<std::uintptr_t>(__executable_start) &&
         code < reinterpret_cast<std::uintptr_t>(__etext);
}

bool UnwindsAt(std::uintptr_t ip, const void* code) {
  auto at = reinterpret_cast<std::uintptr_t>(code);
#if defined(__arm__)
  // The unwinder shows Thumb code without the low bit that marks it, and a
  // faulting frame 2 bytes on (see OnFault).
  at &= ~std::uintptr_t{1};
  if (ip == at + 2) return true;
#endif
  // No call instruction is one byte long, so no true return address is
  // mistaken for a frame resumed one byte past a fault.
  return ip == at || ip == at + 1;
}

namespace {

std::uint16_t FaultNumber(int signal, int code) {
  switch (signal) {
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
        case FPE_FLTDIV:
          return kDivisionByZero;
        case FPE_INTOVF:
          return kIntegerOverflow;
        case FPE_FLTOVF:
          return kFloatOverflow;
        case FPE_FLTUND:
          return kFloatUnderflow;
        default:
          return kInvalidFloatOperation;
      }
    case SIGILL:
      return code == ILL_PRVOPC ? kPrivilegedInstruction : kAccessViolation;
    default:  // SIGSEGV, SIGBUS, SIGTRAP
      return kAccessViolation;
  }
}

// The faulting instruction's address, from the processor state the system
// saved; null on a processor not named here (the report then shows zeros).
const void* FaultingInstruction(void* context) {
  const auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(machine->gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(machine->gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(machine->pc);
#elif defined(__arm__)
  return reinterpret_cast<const void*>(machine->arm_pc);
#elif defined(__s390x__)
  return reinterpret_cast<const void*>(machine->psw.addr);
#else
  (void)machine;
  return nullptr;
#endif
}

// The handler leaves by raising, so the fault reaches the run step like any
// other failure; the code it interrupts is built with -fnon-call-exceptions.
void OnFault(int signal, siginfo_t* info, void* context) {
  // Sent by kill, tgkill, sigqueue or raise (si_code <= 0): not a fault of
  // our own instructions, so the signal does what it does by default.
  if (info->si_code <= 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  const void* const faulting = FaultingInstruction(context);
#if defined(__arm__)
  // ARM's unwinder finds a frame's routine 2 bytes before its return
  // address; for the faulting frame that would be the routine before, when
  // the fault is at a routine's first instruction. The saved address is
  // moved on as if the faulting instruction were a call: the thread never
  // resumes there.
  static_cast<ucontext_t*>(context)->uc_mcontext.arm_pc += 2;
#endif
  RaiseFailure(FaultNumber(signal, info->si_code), faulting);
}

alignas(16) char fault_stack[64 * 1024];

}  // namespace

void InstallFaultHandlers() {
  // A stack of its own, so that even an exhausted stack can be reported.
  stack_t alternate{};
  alternate.ss_sp = fault_stack;
  alternate.ss_size = sizeof fault_stack;
  ::sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFault;
  // SA_NODEFER: the handler never returns, so the signal must not stay
  // blocked after the raise has left it.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // SIGTRAP: arm64's trap instruction, which the compiler also plants in
  // code that must never run, is a breakpoint.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) {
    ::sigaction(signal, &action, nullptr);
  }
  // Past a file-size limit the write fails with EFBIG, which reads as a
  // full medium, instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
}

// Nobody to tell: the error line is all there is.
void ErrorLineWritten(std::string_view) {}

void ExitProcess(int status) { std::exit(status); }

}  // namespace platform
