#include "app/quarnel_app.h"

#include <new>
#include <string_view>

#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "runtime/reports.h"
#include "runtime/standard_streams.h"
#include "ucommon/hex_file.h"

TQuarnel* Application = nullptr;

void RunApplication(std::vector<std::string> arguments) {
  try {
    Application = new TQuarnel(std::move(arguments));
    Application->RunLoop();
    delete Application;
    Application = nullptr;
  } catch (...) {
    ReportUnhandledException(std::current_exception());
  }
}

namespace {

constexpr std::string_view kUsageLine =
    "Usage: quarnel <input hex file> <output file> [format specifier]";

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

}  // namespace

TQuarnel::~TQuarnel() = default;

TQuarnel::TQuarnel(std::vector<std::string> arguments)
    : TCustomApplication(std::move(arguments)) {
  FStopOnError = true;
}

void TQuarnel::PrintUsage() {
  StdOut().WriteLine(kUsageLine);
  // A line for each format, in pieces, so that an exhausted heap can still
  // be followed by the usage text.
  for (const TFormatRow& row : kOutputFormats) {
    StdOut().Write(&row == kOutputFormats ? "Format specifier:\t" : "\t\t\t");
    StdOut().Write(row.spellings[0]);
    StdOut().Write(" : ");
    StdOut().WriteLine(row.description);
  }
}

void TQuarnel::RunConversion() {
  if (ArgCount() < 2) {
    PrintUsage();
  } else {
    FSourceFile = Argument(1);
    FTarget = Argument(2);
    try {
      Convert();
    } catch (const Exception& failure) {
      WriteErrorLine(failure);
    } catch (const std::bad_alloc&) {
      WriteErrorLine(OutOfMemoryObject());
    }
  }
  // What a console or pipe cannot take is reported here, not lost at exit.
  StdOut().Flush();
  RequestStop();
}

void TQuarnel::Convert() {
  if (ArgCount() > 2) {
    const std::string& specifier = Argument(3);
    const TFormatRow* row = FindFormat(specifier);
    if (row == nullptr) {
      throw Exception(kInvalidFormatMessage + Quoted(specifier));
    }
    FFormat = row->format;
  }
  if (!platform::IsExistingFile(FSourceFile)) {
    throw Exception(kMissingSourceMessage + Quoted(FSourceFile));
  }
  FToScreen = FTarget == "screen";
  FArgsChecked = true;

  FData.Clear();
  LoadHexFile(FSourceFile, FData);
  if (FData.IsEmpty()) return;
  const TFormatRow& row = FormatRow(FFormat);
  if (FToScreen) {
    row.print(FData);
    StdOut().Flush();
  } else {
    row.save(FData, FTarget);
  }
}

void TQuarnel::WriteErrorLine(const Exception& failure) {
  // The message's own LF, then the line terminator. Written in pieces, so
  // that an exhausted heap can still be reported.
  StdOut().Write("Error: ");
  StdOut().Write(failure.Message());
  StdOut().WriteLine("\n");
  platform::ErrorLineWritten(failure.Message());
  if (!FArgsChecked) PrintUsage();
  RequestStop();
}
