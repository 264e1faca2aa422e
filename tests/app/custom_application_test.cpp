#include "app/custom_application.h"

#include <gtest/gtest.h>

#include "runtime/exceptions.h"
#include "runtime/standard_streams.h"

#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <string>
#endif

namespace {

// A run step that raises every time it runs.
class TRaisingApplication : public TCustomApplication {
 public:
  explicit TRaisingApplication(bool stop_on_error) : TCustomApplication({}) {
    FStopOnError = stop_on_error;
  }
  int runs = 0;

 protected:
  void RunConversion() override {
    ++runs;
    if (runs == 3) RequestStop();
    throw Exception("raised");
  }
};

// With FStopOnError an escaped failure ends the loop; without it the run
// step runs again until it requests the stop itself.
TEST(RunLoop, EscapedFailureStopsOnlyWithStopOnError) {
  TRaisingApplication stopping(true);
  stopping.RunLoop();
  EXPECT_EQ(stopping.runs, 1);

  TRaisingApplication going_on(false);
  going_on.RunLoop();
  EXPECT_EQ(going_on.runs, 3);
}

#ifndef _WIN32
// A run step that raises what is no Exception at all.
class TForeignRaisingApplication : public TCustomApplication {
 public:
  TForeignRaisingApplication() : TCustomApplication({}) { FStopOnError = true; }

 protected:
  void RunConversion() override { throw 42; }
};

// The report of a failure that is no Exception is one line on standard
// output, ended by CR LF like every line the program ends.
TEST(HandleEscapedException, ForeignFailureReportEndsWithCrLf) {
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  StdOut().Flush();
  const int saved = ::dup(1);
  ::dup2(::fileno(capture), 1);
  TForeignRaisingApplication application;
  application.RunLoop();
  StdOut().Flush();
  ::dup2(saved, 1);
  ::close(saved);
  std::string written(64, '\0');
  written.resize(static_cast<std::size_t>(
      ::pread(::fileno(capture), written.data(), written.size(), 0)));
  std::fclose(capture);
  EXPECT_EQ(written, "exception at 00000000.\r\n");
}
#endif

}  // namespace
