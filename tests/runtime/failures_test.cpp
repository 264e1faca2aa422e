#include "runtime/failures.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <string>

#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "tests/support/emulator.h"

namespace {

struct TRaised {
  std::string class_name;
  std::string message;
  int io_number = -1;  // the EInOutError's number, -1 for other classes
};

template <class TAction>
TRaised Catch(TAction action) {
  try {
    action();
  } catch (const EInOutError& failure) {
    return {failure.ClassName(), failure.Message(), failure.ErrorCode()};
  } catch (const Exception& failure) {
    return {failure.ClassName(), failure.Message()};
  }
  return {"nothing raised", ""};
}

TRaised Raised(std::uint16_t number) {
  return Catch([&] { RaiseFailure(number, nullptr); });
}

struct TFailureCase {
  std::uint16_t number;
  const char* class_name;
  const char* message;
};

TEST(RaiseFailure, EveryNumberGetsItsClassAndText) {
  // clang-format off
  const TFailureCase cases[] = {
      {2, "EInOutError", "File not found"},
      {3, "EInOutError", "Invalid filename"},
      {4, "EInOutError", "Too many open files"},
      {5, "EInOutError", "Access denied"},
      {6, "EInOutError", "Invalid file handle"},
      {15, "EInOutError", "Invalid drive specified"},
      {100, "EInOutError", "Read past end of file"},
      {101, "EInOutError", "Disk Full"},
      {102, "EInOutError", "File not assigned"},
      {103, "EInOutError", "File not open"},
      {104, "EInOutError", "File not open for input"},
      {105, "EInOutError", "File not open for output"},
      {106, "EInOutError", "Invalid input"},
      {200, "EDivByZero", "Division by zero"},
      {201, "ERangeError", "Range check error"},
      {202, "Exception", "Unknown Run-Time error : 202"},
      {203, "EOutOfMemory", "Out of memory"},
      {204, "EInvalidPointer", "Invalid pointer operation"},
      {205, "EOverflow", "Floating point overflow"},
      {206, "EOverflow", "Floating point underflow"},
      {207, "EInvalidOp", "Invalid floating point operation"},
      {215, "EIntOverflow", "Arithmetic overflow"},
      {216, "EAccessViolation", "Access violation"},
      {217, "EControlC", "Control-C hit"},
      {218, "EPrivilege", "Privileged instruction"},
      {255, "Exception", "Unknown Run-Time error : 255"},
      {1, "Exception", "Unknown Run-Time error : 001"},
      {33, "Exception", "Unknown Run-Time error : 033"},
      {150, "Exception", "Unknown Run-Time error : 150"},
      {1234, "Exception", "Unknown Run-Time error : 1234"},
  };
  // clang-format on
  for (const TFailureCase& c : cases) {
    const TRaised raised = Raised(c.number);
    EXPECT_EQ(raised.class_name, c.class_name) << c.number;
    EXPECT_EQ(raised.message, c.message) << c.number;
  }
  EXPECT_EQ(Raised(5).io_number, 5);
}

// A file operation's code that equals a run-time number is no fault.
TEST(RaiseIoFailure, RunTimeNumbersReadAsFallback) {
  for (std::uint16_t number : {203, 206, 216, 217}) {
    const TRaised raised = Catch([&] { RaiseIoFailure(number, nullptr); });
    EXPECT_EQ(raised.class_name, "Exception") << number;
    EXPECT_EQ(raised.message, FallbackMessage(number)) << number;
  }
}

// I/O, run-time and the pre-built heap failures alike.
TEST(RaiseFailure, CarriesTheRaiseAddress) {
  static const char kSite = 0;
  for (std::uint16_t number : {101, 216, 203, 1234}) {
    try {
      RaiseFailure(number, &kSite);
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& failure) {
      EXPECT_EQ(failure.RaiseAddress(), &kSite) << number;
    }
  }
}

__attribute__((noinline)) const void* RaiseSiteOfRaiser() {
  return Exception("x").RaiseAddress();
}

TEST(Exception, RecordsAnAddressInsideItsRaiser) {
  const auto* raiser = reinterpret_cast<const char*>(&RaiseSiteOfRaiser);
  const auto* site = static_cast<const char*>(RaiseSiteOfRaiser());
  EXPECT_GT(site, raiser);
  EXPECT_LT(site, raiser + 256);
}

TEST(AsException, BadAllocIsThePrebuiltOutOfMemoryObject) {
  EXPECT_EQ(AsException(std::make_exception_ptr(std::bad_alloc())),
            &OutOfMemoryObject());
  EXPECT_EQ(AsException(std::make_exception_ptr(42)), nullptr);
}

TEST(CheckIoResult, RaisesOnlyOnFailure) {
  EXPECT_NO_THROW(CheckIoResult(0));
  EXPECT_EQ(Catch([] { CheckIoResult(4); }).message, "Too many open files");
}

// The pre-built heap objects are reused and cost nothing to raise.
TEST(HeapFailureObjects, SameTextEveryTime) {
  EXPECT_EQ(Raised(203).message, OutOfMemoryObject().Message());
  EXPECT_EQ(&OutOfMemoryObject(), &OutOfMemoryObject());
  EXPECT_EQ(InvalidPointerObject().Message(), "Invalid pointer operation");
}

// Faults are raised into the code that caused them, as their exceptions.
// The sanitizers must not see the faults first.
__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadThrough(
    volatile int* pointer) {
  return *pointer;
}

__attribute__((noinline, no_sanitize("undefined"))) int Divide(int dividend,
                                                               int divisor) {
  volatile int divide_by = divisor;
  return dividend / divide_by;
}

volatile int fault_result;  // keeps the faulting calls from being dropped

// Called through a volatile pointer: a function that only traps is known
// not to throw, and the optimiser would drop the handler around its call.
void TrapNow() { __builtin_trap(); }
void (*volatile const Trap)() = TrapNow;


TEST(ProcessorFaults, BecomeExceptions) {
  platform::InstallFaultHandlers();
  const TRaised access = Catch([] { fault_result = ReadThrough(nullptr); });
  EXPECT_EQ(access.class_name, "EAccessViolation");
  EXPECT_EQ(access.message, "Access violation");

  const TRaised division = Catch([] { fault_result = Divide(1, 0); });
  if (UnderI386Emulator()) {
    // qemu-user delivers an integer division by zero to 32-bit Windows code
    // as an invalid floating-point operation: the emulator's code, not ours.
    EXPECT_EQ(division.class_name, "EInvalidOp");
  } else {
    EXPECT_EQ(division.class_name, "EDivByZero");
    EXPECT_EQ(division.message, "Division by zero");
  }

  // A second fault after the first is handled the same way.
  EXPECT_EQ(Catch([] { fault_result = ReadThrough(nullptr); }).class_name,
            "EAccessViolation");

  // A trap instruction is an illegal instruction: an access violation.
  EXPECT_EQ(Catch([] { Trap(); }).message, "Access violation");
}

}  // namespace
