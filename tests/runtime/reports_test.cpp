#include "runtime/reports.h"

#include <gtest/gtest.h>

#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "runtime/standard_streams.h"

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/pseudo_terminal.h"
#endif

namespace {

// The report with its 8 address digits replaced by "ADDRESS".
std::string Masked(const std::string& report) {
  return std::regex_replace(report, std::regex("[0-9A-F]{8}"), "ADDRESS");
}

TEST(FormatExceptionReport, AddsOneFinalDot) {
  // clang-format off
  const struct {
    std::string message;
    std::string expected;
  } cases[] = {
      {"Disk Full", "exception at ADDRESS:\nDisk Full."},
      {"Ends in a dot.", "exception at ADDRESS:\nEnds in a dot."},
      {"", "exception at ADDRESS:\n."},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Masked(FormatExceptionReport(Exception(c.message))), c.expected);
  }
}

TEST(FormatExceptionReport, CutTo255Characters) {
  const std::string report =
      FormatExceptionReport(Exception(std::string(400, 'm')));
  EXPECT_EQ(report.size(), 255u);
  EXPECT_EQ(report.back(), 'm');  // cut after the dot was added
  // 23 characters before the message: a 231-character one just fits its dot.
  EXPECT_EQ(FormatExceptionReport(Exception(std::string(231, 'm'))).size(),
            255u);
  EXPECT_EQ(FormatExceptionReport(Exception(std::string(231, 'm'))).back(),
            '.');
}

TEST(FormatExceptionReport, AddressIsTheRaiseSite) {
  Exception failure("x");
  failure.SetRaiseAddress(nullptr);
  EXPECT_EQ(FormatExceptionReport(failure), "exception at 00000000:\nx.");
  failure.SetRaiseAddress(reinterpret_cast<const void*>(&Masked));
  EXPECT_EQ(FormatExceptionReport(failure).substr(13, 8),
            AddressText(reinterpret_cast<const void*>(&Masked)));
}

TEST(FormatForeignExceptionReport, AddressAndDot) {
  EXPECT_EQ(FormatForeignExceptionReport(nullptr), "exception at 00000000.");
}

TEST(FormatUnhandledExceptionReport, ClassAndMessage) {
  EInOutError failure(101, "Disk Full");
  failure.SetRaiseAddress(reinterpret_cast<const void*>(&Masked));
  const std::string report =
      FormatUnhandledExceptionReport(std::make_exception_ptr(failure));
  EXPECT_EQ(Masked(report),
            "An unhandled exception occurred at $ADDRESS :\r\n"
            "EInOutError : Disk Full\r\n"
            "  $ADDRESS\r\n"
            "\r\n");
  // The address on the first line is the one repeated on the third.
  EXPECT_EQ(report.substr(36, 8), report.substr(report.find("  $") + 3, 8));
}

// A line for each recorded caller, innermost first, after the raise
// address.
TEST(FormatUnhandledExceptionReport, ListsTheCallers) {
  const EInOutError failure(101, "Disk Full");  // raised here
  ASSERT_FALSE(failure.Callers().empty());
  std::string callers;
  for (const void* caller : failure.Callers())
    callers += "  $" + AddressText(caller) + "\r\n";
  const std::string address = AddressText(failure.RaiseAddress());
  EXPECT_EQ(FormatUnhandledExceptionReport(std::make_exception_ptr(failure)),
            "An unhandled exception occurred at $" + address + " :\r\n" +
                "EInOutError : Disk Full\r\n  $" + address + "\r\n" + callers +
                "\r\n");
}

// The pre-built object stands for a std::bad_alloc raised by the C++
// runtime: neither a raise address nor callers are known.
TEST(FormatUnhandledExceptionReport, BadAllocHasNoAddressOrCallers) {
  EXPECT_EQ(
      FormatUnhandledExceptionReport(std::make_exception_ptr(std::bad_alloc())),
      "An unhandled exception occurred at $00000000 :\r\n"
      "EOutOfMemory : Out of memory\r\n"
      "  $00000000\r\n"
      "\r\n");
}

// The report shows the exception's own raise address, as an offset into
// the program's image.
TEST(FormatUnhandledExceptionReport, ShowsTheRaiseAddress) {
  EInOutError failure(101, "Disk Full");
  const void* site = reinterpret_cast<const void*>(&Masked);
  failure.SetRaiseAddress(site);
  const std::string report =
      FormatUnhandledExceptionReport(std::make_exception_ptr(failure));
  EXPECT_NE(AddressText(site), "00000000");
  EXPECT_EQ(report.substr(36, 8), AddressText(site));
}

TEST(AddressText, OffsetIntoTheImage) {
  const auto* code = reinterpret_cast<const char*>(&Masked);
  const char* image_start = code - platform::ImageOffset(code);
  EXPECT_EQ(AddressText(image_start + 0x1234), "00001234");
  EXPECT_EQ(AddressText(nullptr), "00000000");
}

TEST(FormatUnhandledExceptionReport, ForeignObject) {
  const std::string report =
      FormatUnhandledExceptionReport(std::make_exception_ptr(42));
  EXPECT_EQ(report,
            "An unhandled exception occurred at $00000000 :\r\n"
            "Exception object unknown is not of class Exception.\r\n"
            "  $00000000\r\n"
            "\r\n");
}

// A C++ exception of another kind is named by its own class, the dynamic
// one, not by the class it was caught as.
TEST(FormatUnhandledExceptionReport, ForeignExceptionNamedByItsClass) {
  const std::string report = FormatUnhandledExceptionReport(
      std::make_exception_ptr(std::out_of_range("x")));
  EXPECT_EQ(report, std::string("An unhandled exception occurred at "
                                "$00000000 :\r\nException object ") +
                        typeid(std::out_of_range).name() +
                        " is not of class Exception.\r\n  $00000000\r\n\r\n");
}

TEST(FormatRunErrorReport, NumberAndAddress) {
  EXPECT_EQ(FormatRunErrorReport(217, nullptr),
            "Runtime error 217 at $00000000\r\n  $00000000\r\n\r\n");
}

TEST(FormatRunErrorReport, ALineForEachCaller) {
  const auto* code = reinterpret_cast<const char*>(&Masked);
  const char* image_start = code - platform::ImageOffset(code);
  const void* callers[] = {image_start + 0x10, image_start + 0xABCDEF};
  EXPECT_EQ(FormatRunErrorReport(203, image_start + 0x20, callers),
            "Runtime error 203 at $00000020\r\n  $00000020\r\n"
            "  $00000010\r\n  $00ABCDEF\r\n\r\n");
}

// 257 callers, the most a report shows, fit its fixed buffer.
TEST(FormatRunErrorReport, RoomForTheLongestWalk) {
  std::vector<const void*> callers(257, nullptr);
  const std::string report = FormatRunErrorReport(65535, nullptr, callers);
  // The first line, the address line, a line per caller, the empty line.
  EXPECT_EQ(report.size(), 34 + 13 + 257 * 13 + 2);
  EXPECT_EQ(report.substr(report.size() - 15), "  $00000000\r\n\r\n");
}

#ifndef _WIN32
// The run-time error report ends the process, so it is made in a child
// (a death test) whose standard output is `target`, after text that is
// still pending on standard output, from `depth` calls deep.
// Called through a pointer, so that the calls down to it are not taken for
// an endless recursion.
void (*volatile const Report)(std::uint16_t, const void*) = ReportRunError;

__attribute__((noinline)) void ReportFromDepth(int depth) {
  if (depth > 0) {
    ReportFromDepth(depth - 1);
    asm volatile("");
  } else {
    Report(203, nullptr);
  }
}

void ReportInChild(int target, int depth) {
  EXPECT_EXIT(
      {
        ::dup2(target, 1);
        StdOut().Write("pending text");
        ReportFromDepth(depth);
      },
      ::testing::ExitedWithCode(203), "");
}

// The lines of `text` that name a caller.
std::size_t CallerLines(const std::string& text) {
  const std::string body = text.substr(text.find("\r\n") + 2);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = body.find("  $", at)) != std::string::npos;
       ++at) {
    ++lines;
  }
  return lines - 1;  // the address line
}

// Standard output's pending text goes out first; then the report, with the
// innermost 257 callers when standard output is a file, 9 on a console.
TEST(ReportRunError, AfterPendingTextWithCallersForItsStream) {
  char name[] = "/tmp/quarnel-report-XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  ReportInChild(file, 300);
  std::string written(8192, '\0');
  written.resize(static_cast<std::size_t>(
      ::pread(file, written.data(), written.size(), 0)));
  ::close(file);
  ::unlink(name);
  ASSERT_EQ(written.rfind("pending textRuntime error 203 at $00000000\r\n", 0),
            0u)
      << written;
  EXPECT_EQ(CallerLines(written), 257u);

  const TPseudoTerminal pty;
  ASSERT_TRUE(pty.IsOpen());
  ReportInChild(pty.terminal, 30);
  std::string shown(8192, '\0');
  const ssize_t got = ::read(pty.master, shown.data(), shown.size());
  ASSERT_GT(got, 0);
  shown.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(CallerLines(shown), 9u) << shown;
}
#endif

}  // namespace
