/*
 * Passes a failure number to CheckIoResult and judges it by the exception that arrives.
 */
#include "tests/support/failure_texts.h"

#include <gtest/gtest.h>

#include "runtime/exceptions.h"
#include "runtime/failures.h"

std::string MessageOfIoFailure(std::uint16_t number) {
  try {
    CheckIoResult(number);
  } catch (const Exception& failure) {
    return failure.Message();
  }
  return "nothing raised";
}

void ExpectOwnText(std::uint16_t number) {
  if (number >= kFirstDeviceFailure && number <= kLastDeviceFailure) {
    EXPECT_EQ(MessageOfIoFailure(number), FallbackMessage(number)) << number;
    return;
  }
  // Stays false when nothing is raised, when another class of Exception arrives or when the code
  // differs, so each of these fails the expectation below.
  bool in_out_error = false;
  try {
    CheckIoResult(number);
  } catch (const EInOutError& failure) {
    in_out_error = failure.ErrorCode() == number;
  } catch (const Exception&) {
  }
  EXPECT_TRUE(in_out_error) << number << " has no text of its own";
}
