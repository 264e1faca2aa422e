#include "app/custom_application.h"

#include <gtest/gtest.h>

#include "runtime/exceptions.h"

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

}  // namespace
