#include "runtime/failures.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <string>

#include "runtime/exceptions.h"
#include "runtime/platform.h"
#include "tests/support/allocation_count.h"
#include "tests/support/code_address.h"
#include "tests/support/emulator.h"

namespace {

struct TRaised {
  std::string class_name;
  std::string message;
  int io_number = -1;  // the EInOutError's number, -1 for other classes
  const void* raise_address = nullptr;
  const void* first_caller = nullptr;
};

const void* FirstCaller(const Exception& failure) {
  return failure.Callers().empty() ? nullptr : failure.Callers()[0];
}

template <class TAction>
TRaised Catch(TAction action) {
  try {
    action();
  } catch (const EInOutError& failure) {
    return {failure.ClassName(), failure.Message(), failure.ErrorCode(),
            failure.RaiseAddress(), FirstCaller(failure)};
  } catch (const Exception& failure) {
    return {failure.ClassName(), failure.Message(), -1, failure.RaiseAddress(),
            FirstCaller(failure)};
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
  EXPECT_TRUE(LiesIn(RaiseSiteOfRaiser(), &RaiseSiteOfRaiser));
}

// Raisers two deep: the raise site lies in the inner one, and the first
// recorded caller in the outer one.
__attribute__((noinline)) void ChecksAFailure() {
  CheckIoResult(101);
  asm volatile("");  // no tail call: this frame stays on the stack
}

__attribute__((noinline)) void CallsTheCheck() {
  ChecksAFailure();
  asm volatile("");
}

__attribute__((noinline)) void RaisesOutOfMemory() {
  RaiseFailure(kOutOfMemory, __builtin_return_address(0));
}

__attribute__((noinline)) void CallsTheRaiser() {
  RaisesOutOfMemory();
  asm volatile("");
}

__attribute__((noinline)) Exception BuiltHere() {
  Exception failure("x");
  asm volatile("");
  return failure;
}

__attribute__((noinline)) Exception CallsTheBuilder() {
  Exception failure = BuiltHere();
  asm volatile("");
  return failure;
}

TEST(Exception, RecordsTheCallersOfItsRaiser) {
  const TRaised checked = Catch([] { CallsTheCheck(); });
  EXPECT_TRUE(LiesIn(checked.raise_address, &ChecksAFailure));
  EXPECT_TRUE(LiesIn(checked.first_caller, &CallsTheCheck));

  // The pre-built object, copied at the raise: here the raise address is
  // the raiser's own return address.
  const TRaised out_of_memory = Catch([] { CallsTheRaiser(); });
  EXPECT_EQ(out_of_memory.class_name, "EOutOfMemory");
  EXPECT_TRUE(LiesIn(out_of_memory.raise_address, &CallsTheRaiser));
  EXPECT_NE(out_of_memory.first_caller, nullptr);

  const Exception built = CallsTheBuilder();
  EXPECT_TRUE(LiesIn(built.RaiseAddress(), &BuiltHere));
  ASSERT_FALSE(built.Callers().empty());
  EXPECT_TRUE(LiesIn(built.Callers()[0], &CallsTheBuilder));
  EXPECT_LE(built.Callers().size(), Exception::kMostCallers);
}

// With the heap exhausted only the pre-built object can be raised: the
// copy and its callers need no memory.
TEST(Exception, RaisingThePrebuiltObjectAllocatesNothing) {
  CreateHeapFailureObjects();
  const std::size_t before = AllocationCount();
  try {
    CallsTheRaiser();
  } catch (const EOutOfMemory& failure) {
    EXPECT_FALSE(failure.Callers().empty());
  }
  EXPECT_EQ(AllocationCount(), before);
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

__attribute__((noinline, noclone, no_sanitize("undefined"))) int DivideInLeaf(
    int dividend, int divisor) {
  return dividend / divisor;
}

volatile int fault_result;  // keeps the faulting calls from being dropped
volatile int zero = 0;      // a divisor the compiler cannot see

__attribute__((noinline)) void ReadsThroughNull() {
  fault_result = ReadThrough(nullptr);
  asm volatile("");
}

// Called through a volatile pointer: a function that only traps is known
// not to throw, and the optimiser would drop the handler around its call.
void TrapNow() { __builtin_trap(); }
void (*volatile const Trap)() = TrapNow;

#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
// A breakpoint from the program's own code (SIGTRAP), as arm64's trap is.
void BreakNow() { asm volatile("int3"); }
void (*volatile const Break)() = BreakNow;
#endif

TEST(ProcessorFaults, BecomeExceptions) {
  if (!FaultsUnwind()) {
    GTEST_SKIP() << "the emulator's signal frames cannot be unwound here";
  }
  platform::InstallFaultHandlers();
  const TRaised access = Catch([] { ReadsThroughNull(); });
  EXPECT_EQ(access.class_name, "EAccessViolation");
  EXPECT_EQ(access.message, "Access violation");
  // Raised at the faulting instruction, called from where it was called.
  EXPECT_TRUE(LiesIn(access.first_caller, &ReadsThroughNull));

#if defined(__arm__) || defined(__aarch64__)
  // An ARM processor does not fault on an integer division by zero: arm64
  // gives 0, and 32-bit ARM's division routine raises SIGFPE as kill would,
  // which keeps its default action. Nothing of the program's to test.
  constexpr bool kDivisionFaults = false;
#else
  constexpr bool kDivisionFaults = true;
#endif
  // In a routine with a frame of its own, and in a leaf, where the stack
  // at the fault is as the call left it, not as the routine's body keeps it.
  if (kDivisionFaults) {
    const TRaised divisions[] = {
        Catch([] { fault_result = Divide(1, 0); }),
        Catch([] { fault_result = DivideInLeaf(1, zero); })};
    for (const TRaised& division : divisions) {
      if (UnderI386Emulator()) {
        // qemu-user delivers an integer division by zero to 32-bit Windows
        // code as an invalid floating-point operation: the emulator's code.
        EXPECT_EQ(division.class_name, "EInvalidOp");
      } else {
        EXPECT_EQ(division.class_name, "EDivByZero");
        EXPECT_EQ(division.message, "Division by zero");
      }
    }
    EXPECT_TRUE(LiesIn(divisions[1].raise_address, &DivideInLeaf));
  }

  // A second fault after the first is handled the same way.
  EXPECT_EQ(Catch([] { fault_result = ReadThrough(nullptr); }).class_name,
            "EAccessViolation");

  // A trap instruction is an illegal instruction (a breakpoint on arm64):
  // an access violation.
  EXPECT_EQ(Catch([] { Trap(); }).message, "Access violation");
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
  EXPECT_EQ(Catch([] { Break(); }).message, "Access violation");
#endif
}

}  // namespace
