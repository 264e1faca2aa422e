// The quarnel application: checks its arguments, loads the hex file and
// hands the image to the renderer that the target and format select.
#pragma once

#include <string>
#include <vector>

#include "app/custom_application.h"
#include "ucommon/binary_collection.h"
#include "ucommon/output_format.h"

// The driver's own messages, each followed by the argument in double
// quotes; the README shows them, and a test holds it to these.
inline constexpr char kInvalidFormatMessage[] = "Invalid format specifier ";
inline constexpr char kMissingSourceMessage[] = "Unable to locate source file ";

class TQuarnel : public TCustomApplication {
 public:
  ~TQuarnel() override;
  explicit TQuarnel(std::vector<std::string> arguments);

  // Writes the usage text: its first line, then a line for each format.
  void PrintUsage();

 protected:
  // The one conversion of a run. Every Exception raised while checking the
  // arguments, loading or rendering becomes one error line; the stop is
  // always requested.
  void RunConversion() override;

 private:
  void Convert();
  void WriteErrorLine(const Exception& failure);

  std::string FSourceFile;
  std::string FTarget;
  TOutputFormat FFormat = ofBinary;
  bool FToScreen = false;
  bool FArgsChecked = false;
  TBinaryCollection FData;
};

// The one application object of the process, while it exists.
extern TQuarnel* Application;

// Makes the application object with `arguments`, runs it and destroys it;
// a failure that escapes it is reported by ReportUnhandledException, which
// ends the process.
void RunApplication(std::vector<std::string> arguments);
