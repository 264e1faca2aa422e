#include "runtime/reports.h"

#include <typeinfo>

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
[[noreturn]] void DeliverReport(const std::string& report, int status) {
  try {
    StdOut().Flush();
  } catch (const Exception&) {
  }
  try {
    ReportOut().Write(report);
    ReportOut().Flush();
  } catch (const Exception&) {
    ReportOut().Discard();
    platform::WriteAll(platform::StandardError(), report.data(), report.size());
    if (status == 0) status = kUnhandledStatus;
  }
  platform::ExitProcess(status);
}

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

std::string AddressText(const void* address) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const std::uint32_t offset = address ? platform::ImageOffset(address) : 0;
  std::string text(8, '0');
  for (int i = 0; i < 8; ++i)
    text[i] = kHexDigits[(offset >> (28 - 4 * i)) & 15];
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
  lines.Add("");
  return lines.text;
}

void ReportUnhandledException(std::exception_ptr failure) {
  DeliverReport(FormatUnhandledExceptionReport(failure), kUnhandledStatus);
}

std::string FormatRunErrorReport(std::uint16_t number, const void* address) {
  TReportLines lines;
  lines.Add("Runtime error " + std::to_string(number) + " at $" +
            AddressText(address));
  lines.Add("  $" + AddressText(address));
  lines.Add("");
  return lines.text;
}

void ReportRunError(std::uint16_t number, const void* address) {
  DeliverReport(FormatRunErrorReport(number, address), number);
}
