#include "runtime/reports.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <typeinfo>

#include "runtime/call_stack.h"
#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "runtime/standard_streams.h"

namespace {

constexpr std::size_t kLongestReport = 255;
constexpr int kUnhandledStatus = 217;

struct TReportLines {
  std::string text;  // every line ended by CR LF
  void Add(const std::string& line) { text += line + "\r\n"; }
};

// Sends a finished report out on the report stream, standard output's text
// going first; when the report stream cannot take it, standard error does.
// Before the streams are open the report goes straight to the handle. Any
// failure here, an exhausted heap included, only changes where it goes.
[[noreturn]] void DeliverReport(std::string_view report, int status) {
  bool delivered = false;
  if (StandardStreamsOpen()) {
    try {
      StdOut().Flush();
    } catch (...) {
    }
    try {
      ReportOut().Write(report);
      ReportOut().Flush();
      delivered = true;
    } catch (...) {
      ReportOut().Discard();
    }
  } else {
    delivered = platform::WriteAll(platform::StandardOutput(), report.data(),
                                   report.size()) == 0;
  }
  if (!delivered) {
    platform::WriteAll(platform::StandardError(), report.data(), report.size());
    if (status == 0) status = kUnhandledStatus;
  }
  platform::ExitProcess(status);
}

// Text formed in place, without the heap: the run-time error report is also
// the report of a heap that has nothing left.
class TFixedText {
 public:
  void Add(std::string_view text) {
    const std::size_t part = std::min(text.size(), sizeof FText - FSize);
    std::memcpy(FText + FSize, text.data(), part);
    FSize += part;
  }
  void AddAddress(const void* address) {
    char digits[8];
    AddressDigits(address, digits);
    Add({digits, sizeof digits});
  }
  void AddNumber(unsigned number) {
    char digits[10];
    std::size_t first = sizeof digits;
    do {
      digits[--first] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    Add({digits + first, sizeof digits - first});
  }
  std::string_view Text() const { return {FText, FSize}; }

 private:
  char FText[4096];  // the header and 257 caller lines
  std::size_t FSize = 0;
};

void FormatRunError(std::uint16_t number, const void* address,
                    std::span<const void* const> callers, TFixedText& report) {
  report.Add("Runtime error ");
  report.AddNumber(number);
  report.Add(" at $");
  report.AddAddress(address);
  report.Add("\r\n  $");
  report.AddAddress(address);
  report.Add("\r\n");
  for (const void* caller : callers) {
    report.Add("  $");
    report.AddAddress(caller);
    report.Add("\r\n");
  }
  report.Add("\r\n");
}

// A console shows only the innermost few callers; a file or pipe takes them
// all.
constexpr std::size_t kConsoleCallers = 9;
constexpr std::size_t kWalkedCallers = 257;

std::string ForeignClassName(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& exception) {
    return typeid(exception).name();
  } catch (...) {
    return "unknown";
  }
}

}  // namespace

void AddressDigits(const void* address, char digits[8]) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const std::uint32_t offset = address ? platform::ImageOffset(address) : 0;
  for (int i = 0; i < 8; ++i)
    digits[i] = kHexDigits[(offset >> (28 - 4 * i)) & 15];
}

std::string AddressText(const void* address) {
  std::string text(8, '0');
  AddressDigits(address, text.data());
  return text;
}

std::string FormatExceptionReport(const Exception& failure) {
  std::string report = "exception at " + AddressText(failure.RaiseAddress()) +
                       ":\n" + failure.Message();
  if (report.back() != '.') report += '.';
  if (report.size() > kLongestReport) report.resize(kLongestReport);
  return report;
}

std::string FormatForeignExceptionReport(const void* address) {
  return "exception at " + AddressText(address) + ".";
}

std::string FormatUnhandledExceptionReport(std::exception_ptr failure) {
  const Exception* exception = AsException(failure);
  // The pre-built object was raised nowhere: its address is unknown.
  const void* address = exception && exception != &OutOfMemoryObject()
                            ? exception->RaiseAddress()
                            : nullptr;
  const std::string description =
      exception
          ? std::string(exception->ClassName()) + " : " + exception->Message()
          : "Exception object " + ForeignClassName(failure) +
                " is not of class Exception.";
  TReportLines lines;
  lines.Add("An unhandled exception occurred at $" + AddressText(address) +
            " :");
  lines.Add(description);
  lines.Add("  $" + AddressText(address));
  if (address != nullptr) {
    for (const void* caller : exception->Callers())
      lines.Add("  $" + AddressText(caller));
  }
  lines.Add("");
  return lines.text;
}

void ReportUnhandledException(std::exception_ptr failure) {
  DeliverReport(FormatUnhandledExceptionReport(failure), kUnhandledStatus);
}

std::string FormatRunErrorReport(std::uint16_t number, const void* address,
                                 std::span<const void* const> callers) {
  TFixedText report;
  FormatRunError(number, address, callers, report);
  return std::string(report.Text());
}

void ReportRunError(std::uint16_t number, const void* address) {
  const void* callers[kWalkedCallers];
  const std::size_t limit = platform::IsConsole(platform::StandardOutput())
                                ? kConsoleCallers
                                : kWalkedCallers;
  const std::size_t count = WalkCallers(nullptr, callers, limit);
  TFixedText report;
  FormatRunError(number, address, {callers, count}, report);
  DeliverReport(report.Text(), number);
}
