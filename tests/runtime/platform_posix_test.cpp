#include <fcntl.h>
#include <fenv.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/failures.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "tests/support/emulator.h"
#include "tests/support/failure_texts.h"
#include "tests/support/pseudo_terminal.h"

namespace {

struct TErrnoCase {
  int code;
  platform::TAccess access;
  std::uint16_t number;
};

using platform::TAccess;

TEST(MapOsError, PosixCodes) {
  // clang-format off
  const TErrnoCase cases[] = {
      {ENOENT, TAccess::kReading, 2},   {ENOTDIR, TAccess::kReading, 3},
      {EMFILE, TAccess::kReading, 4},   {ENFILE, TAccess::kWriting, 4},
      {EACCES, TAccess::kWriting, 5},   {EPERM, TAccess::kWriting, 5},
      {EISDIR, TAccess::kWriting, 5},   {EWOULDBLOCK, TAccess::kReading, 5},
      {ETXTBSY, TAccess::kWriting, 5},  {ENOTEMPTY, TAccess::kWriting, 5},
      {EEXIST, TAccess::kWriting, 5},   {EBADF, TAccess::kWriting, 6},
      {EROFS, TAccess::kWriting, 150},  {ENXIO, TAccess::kReading, 151},
      {ENODEV, TAccess::kWriting, 151},
      {ENOMEDIUM, TAccess::kReading, 152},
      {EIO, TAccess::kWriting, 160},    {EIO, TAccess::kReading, 161},
      {ENOSPC, TAccess::kWriting, 101}, {EDQUOT, TAccess::kWriting, 101},
      {EFBIG, TAccess::kWriting, 101},
      // No row: the code itself, marked.
      {ELOOP, TAccess::kWriting, UnmappedCode(ELOOP)},
      {ENAMETOOLONG, TAccess::kReading, UnmappedCode(ENAMETOOLONG)},
  };
  // clang-format on
  for (const TErrnoCase& c : cases) {
    EXPECT_EQ(platform::MapOsError(c.code, c.access), c.number) << c.code;
  }
}

// Every code the system may give reads as its own failure: a mapped code
// as the text of its number (a number without a text fails here), and a
// code without a row as unknown with the code itself, never as the failure
// that shares its value, such as ENETUNREACH (101) as "Disk Full".
TEST(MapOsError, EveryCodeReadsAsItsOwnFailure) {
  const int collide[] = {ESRCH,       EINTR,     ENOTBLK,      ENETDOWN,
                         ENETUNREACH, ENETRESET, ECONNABORTED, ECONNRESET,
                         ENOBUFS,     EISCONN};
  for (int code : collide) {
    EXPECT_EQ(MessageOfIoFailure(platform::MapOsError(code, TAccess::kReading)),
              FallbackMessage(static_cast<std::uint16_t>(code)))
        << code;
  }
  for (int code = 1; code < 4096; ++code) {
    for (TAccess access : {TAccess::kReading, TAccess::kWriting}) {
      const std::uint16_t number = platform::MapOsError(code, access);
      if (number == UnmappedCode(code)) {
        EXPECT_EQ(MessageOfIoFailure(number),
                  FallbackMessage(static_cast<std::uint16_t>(code)))
            << code;
      } else {
        ExpectOwnText(number);
      }
    }
  }
}

// A missing file in a directory that exists (the root among them) is not
// found; a missing directory makes the name invalid. The existence check
// has passed by then: the file may have gone since.
TEST(OpenForReading, TellsMissingFileFromMissingDirectory) {
  char directory[] = "/tmp/quarnel-test-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string here(directory);
  const std::string unique = here.substr(here.rfind('/') + 1);
  const struct {
    std::string path;
    std::uint16_t number;
  } cases[] = {
      {here + "/none.hex", kFileNotFound},
      {"/" + unique + "-none.hex", kFileNotFound},
      {here + "/none/x.hex", kPathNotFound},
      {"/" + unique + "-none/x.hex", kPathNotFound},
  };
  for (const auto& c : cases) {
    platform::FileHandle handle = platform::kNoHandle;
    EXPECT_EQ(platform::OpenForReading(c.path, handle), c.number) << c.path;
  }
  ::rmdir(directory);
}

TEST(IsConsole, OnlyForATerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(platform::IsConsole(ends[0]));
  EXPECT_FALSE(platform::IsConsole(ends[1]));
  ::close(ends[0]);
  ::close(ends[1]);
  char path[] = "/tmp/quarnel-test-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(platform::IsConsole(file));
  ::close(file);
  ::unlink(path);
}

void OnAlarm(int) {}

// A large write into a pipe is cut short by signals without SA_RESTART and
// resumed: every byte arrives once, in order.
TEST(WriteAll, ResumesAfterShortWrites) {
  if (UnderQemuUser()) {
    GTEST_SKIP() << "the timer's signals reach the emulator first, which "
                    "interrupts calls of its own with them";
  }
  struct sigaction action {};
  action.sa_handler = OnAlarm;  // no SA_RESTART
  struct sigaction previous;
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
  const itimerval every_ms{{0, 1000}, {0, 1000}};
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &every_ms, nullptr);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::vector<char> data(8 << 20);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 31 + (i >> 12));
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(ends[0], chunk, sizeof chunk)) != 0) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(platform::WriteAll(ends[1], data.data(), data.size()), 0);
  ::close(ends[1]);
  reader.join();
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(ends[0]);
  EXPECT_TRUE(received == std::string(data.begin(), data.end()));
}

// With the empty path the text file is standard output: on a terminal it
// pushes out each piece, and closing it leaves descriptor 1 open.
TEST(TTextFile, EmptyPathIsStandardOutputNeverClosed) {
  const TPseudoTerminal pty;
  ASSERT_TRUE(pty.IsOpen());
  const int saved = ::dup(1);
  ::dup2(pty.terminal, 1);
  bool console = false;
  {
    TTextFile file("");
    console = file.Output().IsConsole();
    file.Output().Write("x");
    file.Close();
  }
  const bool still_open = ::fcntl(1, F_GETFD) != -1;
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_TRUE(console);
  EXPECT_TRUE(still_open);
}

// With the empty path the input is standard input, whatever it is: an
// input that gives nothing at all ends there, with no failure and no size.
TEST(TInputFile, EmptyPathIsStandardInputThatMayGiveNothing) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);  // nothing comes
  const int saved = ::dup(0);
  ::dup2(ends[0], 0);
  ::close(ends[0]);
  std::string read;
  std::string message = "nothing read";
  std::uint64_t size = 1;
  try {
    TInputFile file("");
    size = file.SizeHint();
    read = file.Next();
    message = "";
    file.Close();
  } catch (const Exception& failure) {
    message = failure.Message();
  }
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(read, "");
  EXPECT_EQ(message, "");
  EXPECT_EQ(size, 0u);
}

volatile int recursion_end = -1;  // never reached: keeps the depth unbounded

// Recurses until the stack is exhausted.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(
    int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == recursion_end) return 0;
  return Recurse(depth + 1) + frame[0];
}

// The fault handler runs on a stack of its own, so even an exhausted stack
// is reported rather than ending the process.
TEST(InstallFaultHandlers, StackOverflowIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports a stack overflow itself";
#endif
  if (!FaultsUnwind()) {
    GTEST_SKIP() << "the emulator's signal frames cannot be unwound here";
  }
  platform::InstallFaultHandlers();
  std::string message = "nothing raised";
  // Called through a volatile pointer: an optimising compiler finds that
  // the recursion's own stores cannot trap, takes it for a routine that
  // never raises, and would keep no handler around a direct call.
  int (*volatile recurse)(int) = Recurse;
  try {
    recursion_end = recurse(1);
  } catch (const Exception& failure) {
    message = failure.Message();
  }
  EXPECT_EQ(message, "Access violation");
}

// The message of what `step` raises.
std::string MessageOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const Exception& failure) {
    return failure.Message();
  }
  return "nothing raised";
}

volatile int bus_result;  // keeps the faulting read from being dropped

// Called through volatile pointers: routines that only fault are known not
// to throw, and the optimiser would drop the handlers around their calls.
__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadByte(
    const volatile char* at) {
  return *at;
}
int (*volatile const ReadAt)(const volatile char*) = ReadByte;

__attribute__((noinline)) double MultiplyNow(double a, double b) {
  return a * b;
}
double (*volatile const Multiply)(double, double) = MultiplyNow;

// A bus error in the program's own code (a mapped file's page past its
// end) reads as an access violation, as SIGSEGV does; trapped floating-point
// overflow, underflow and invalid operations read as themselves.
TEST(InstallFaultHandlers, BusErrorsAndFloatingPointTraps) {
  if (!FaultsUnwind()) {
    GTEST_SKIP() << "the emulator's signal frames cannot be unwound here";
  }
  platform::InstallFaultHandlers();
  char name[] = "/tmp/quarnel-bus-XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  ::unlink(name);
  // The file is empty: its first page lies past its end.
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0);
  ::close(file);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(MessageOf([&] { bus_result = ReadAt(static_cast<char*>(page)); }),
            "Access violation");
  ::munmap(page, 4096);

#if defined(__x86_64__)
  const struct {
    int trap;
    double a, b;
    const char* message;
  } traps[] = {{FE_OVERFLOW, DBL_MAX, 2.0, "Floating point overflow"},
               {FE_UNDERFLOW, DBL_MIN, DBL_MIN, "Floating point underflow"},
               // Zero times infinity: an invalid operation, no division.
               {FE_INVALID, 0.0, HUGE_VAL, "Invalid floating point operation"}};
  for (const auto& t : traps) {
    volatile double result = 0;
    ASSERT_NE(::feenableexcept(t.trap), -1);
    const std::string message = MessageOf([&] { result = Multiply(t.a, t.b); });
    ::fedisableexcept(FE_ALL_EXCEPT);
    ::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(message, t.message);
  }
#endif
}

}  // namespace
