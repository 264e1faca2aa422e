#include "app/quarnel_app.h"

#include <array>
#include <new>
#include <string_view>

#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "runtime/standard_streams.h"
#include "ucommon/hex_reader.h"
#include "ucommon/renderers.h"

TQuarnel* Application = nullptr;

namespace {

struct TFormatSpelling {
  std::string_view spelling;
  TOutputFormat format;
};

// Tested from the top; only an exact, case-sensitive match counts.
constexpr std::array<TFormatSpelling, 8> kFormatSpellings{{
    {"-b", ofBinary},
    {"b", ofBinary},
    {"-t", ofText},
    {"t", ofText},
    {"-c", ofCsv},
    {"c", ofCsv},
    {"-8", of8Bit},
    {"8", of8Bit},
}};

struct TRenderers {
  void (*print)(const TBinaryCollection& image);
  void (*save)(const TBinaryCollection& image, const std::string& path);
};

// Indexed by TOutputFormat.
constexpr std::array<TRenderers, 4> kRenderers{{
    {PrintAsHex, SaveAsBinary},
    {PrintAsText, SaveAsHexText},
    {PrintAs8Bit, SaveAs8Bit},
    {PrintAsCsv, SaveAsCsv},
}};

constexpr std::array<std::string_view, 5> kUsageLines{{
    "Usage: quarnel <input hex file> <output file> [format specifier]",
    "Format specifier:\t-b : Binary/Numerical output",
    "\t\t\t-t : Text output",
    "\t\t\t-8 : 8bit binary output",
    "\t\t\t-c : CSV numerical output",
}};

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

}  // namespace

TQuarnel::~TQuarnel() = default;

TQuarnel::TQuarnel(std::vector<std::string> arguments)
    : TCustomApplication(std::move(arguments)) {
  FStopOnError = true;
}

void TQuarnel::PrintUsage() {
  for (std::string_view line : kUsageLines) StdOut().WriteLine(line);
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
    bool matched = false;
    for (const TFormatSpelling& row : kFormatSpellings) {
      if (row.spelling == specifier) {
        FFormat = row.format;
        matched = true;
        break;
      }
    }
    if (!matched) {
      throw Exception("Invalid format specifier " + Quoted(specifier));
    }
  }
  if (!platform::IsExistingFile(FSourceFile)) {
    throw Exception("Unable to locate source file " + Quoted(FSourceFile));
  }
  FToScreen = FTarget == "screen";
  FArgsChecked = true;

  FData.Clear();
  LoadHexFile(FSourceFile, FData);
  if (FData.IsEmpty()) return;
  const TRenderers& renderers = kRenderers[FFormat];
  if (FToScreen) {
    renderers.print(FData);
    StdOut().Flush();
  } else {
    renderers.save(FData, FTarget);
  }
}

void TQuarnel::WriteErrorLine(const Exception& failure) {
  // The message's own LF, then the line terminator. Written in pieces, so
  // that an exhausted heap can still be reported.
  StdOut().Write("Error: ");
  StdOut().Write(failure.Message());
  StdOut().WriteLine("\n");
  if (!FArgsChecked) PrintUsage();
  RequestStop();
}
