// The console-application frame: a run loop around the run step, the stop
// request, the arguments, and the report of a failure that escapes the run
// step.
#pragma once

#include <exception>
#include <string>
#include <vector>

class Exception;

class TCustomApplication {
 public:
  virtual ~TCustomApplication();
  // `arguments` are those after the program path.
  explicit TCustomApplication(std::vector<std::string> arguments);

  TCustomApplication(const TCustomApplication&) = delete;
  TCustomApplication& operator=(const TCustomApplication&) = delete;

  // Calls the run step until a stop is requested. A failure that escapes
  // the run step goes to HandleEscapedException; one that escapes that
  // handler leaves RunLoop.
  void RunLoop();

 protected:
  // The run step; does nothing here.
  virtual void RunConversion();
  virtual int ArgCount() const;
  // Reports an escaped failure on standard output and, when FStopOnError is
  // set, stops the loop.
  virtual void HandleEscapedException(std::exception_ptr failure);
  // Writes the standard exception report of `failure` as one line.
  virtual void ReportException(const Exception& failure);
  virtual void RequestStop();

  // Argument `index`, counted from 1.
  const std::string& Argument(int index) const;

  bool FStopRequested = false;
  bool FStopOnError = false;

 private:
  std::vector<std::string> FArguments;
};
