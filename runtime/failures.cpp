/*
 * Turns a failure number into a thrown exception that carries a raise address. RaiseFailure
 * searches the run-time table first and passes a number without a row to RaiseIoFailure, which
 * tries the I/O table and ends in a plain Exception with the fallback text. Checked file
 * operations enter through CheckIoResult, which skips the run-time table.
 */
#include "runtime/failures.h"

#include <string_view>

#include "runtime/exceptions.h"

namespace {

struct TIoText {
  std::uint16_t number;
  std::string_view message;
};

constexpr TIoText kIoTexts[] = {
    {kFileNotFound, "File not found"},
    {kPathNotFound, "Invalid filename"},
    {kTooManyOpenFiles, "Too many open files"},
    {kAccessDenied, "Access denied"},
    {kInvalidHandle, "Invalid file handle"},
    {kInvalidDrive, "Invalid drive specified"},
    {kReadPastEnd, "Read past end of file"},
    {kDiskFull, "Disk Full"},
    {kFileNotAssigned, "File not assigned"},
    {kFileNotOpen, "File not open"},
    {kFileNotOpenForInput, "File not open for input"},
    {kFileNotOpenForOutput, "File not open for output"},
    {kInvalidInput, "Invalid input"},
};

const TIoText* FindIoText(std::uint16_t number) {
  for (const TIoText& row : kIoTexts) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

template <class TClass>
[[noreturn]] void ThrowAs(std::string_view message, const void* address) {
  TClass failure{std::string(message)};
  failure.SetRaiseAddress(address);
  throw failure;
}

// Works on a copy, so setting the raise address leaves the prebuilt object as it was for the next
// failure.
template <class TClass>
[[noreturn]] void ThrowCopy(const TClass& prebuilt, const void* address) {
  TClass failure = prebuilt;
  failure.SetRaiseAddress(address);
  throw failure;
}

// The text comes from the prebuilt object; the unused message parameter is there to fit the
// table's `raise` pointer.
[[noreturn]] void ThrowOutOfMemory(std::string_view, const void* address) {
  ThrowCopy(OutOfMemoryObject(), address);
}

[[noreturn]] void ThrowInvalidPointer(std::string_view, const void* address) {
  ThrowCopy(InvalidPointerObject(), address);
}

struct TRunTimeClass {
  std::uint16_t number;
  void (*raise)(std::string_view message,
                const void* address);  // never returns
  std::string_view message;
};

// Numbers without a row (202 stack overflow, 255 other faults) get the
// fallback message.
constexpr TRunTimeClass kRunTimeClasses[] = {
    {kOutOfMemory, ThrowOutOfMemory, "Out of memory"},
    {kInvalidPointer, ThrowInvalidPointer, "Invalid pointer operation"},
    {kDivisionByZero, ThrowAs<EDivByZero>, "Division by zero"},
    {kRangeCheck, ThrowAs<ERangeError>, "Range check error"},
    {kFloatOverflow, ThrowAs<EOverflow>, "Floating point overflow"},
    {kFloatUnderflow, ThrowAs<EOverflow>, "Floating point underflow"},
    {kInvalidFloatOperation, ThrowAs<EInvalidOp>,
     "Invalid floating point operation"},
    {kIntegerOverflow, ThrowAs<EIntOverflow>, "Arithmetic overflow"},
    {kAccessViolation, ThrowAs<EAccessViolation>, "Access violation"},
    {kControlC, ThrowAs<EControlC>, "Control-C hit"},
    {kPrivilegedInstruction, ThrowAs<EPrivilege>, "Privileged instruction"},
};

}  // namespace

std::string FallbackMessage(std::uint16_t number) {
  std::string digits = std::to_string(number);
  // 7 becomes "007" and 1234 stays whole; without the size test the unsigned subtraction would
  // wrap for longer numbers.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Unknown Run-Time error : " + digits;
}

void RaiseIoFailure(std::uint16_t number, const void* address) {
  // For 0x8004 the mark is stripped and the text ends in "004"; left in, it would read 32772.
  if (number & kUnmappedCodeMark) {
    ThrowAs<Exception>(FallbackMessage(static_cast<std::uint16_t>(
                           number & ~kUnmappedCodeMark)),
                       address);
  }
  if (const TIoText* row = FindIoText(number)) {
    // Built here rather than by ThrowAs because this class takes the number as well as the text.
    EInOutError failure(number, std::string(row->message));
    failure.SetRaiseAddress(address);
    throw failure;
  }
  ThrowAs<Exception>(FallbackMessage(number), address);
}

void RaiseFailure(std::uint16_t number, const void* address) {
  for (const TRunTimeClass& row : kRunTimeClasses) {
    if (row.number == number) {
      // Leaves by throwing, so the call after the loop is reached only when no row matched.
      row.raise(row.message, address);
    }
  }
  RaiseIoFailure(number, address);
}

// Must stay out of line: inlined, the builtin would yield the return address of the function
// around it, not the place of the check.
__attribute__((noinline)) void CheckIoResult(std::uint16_t number) {
  if (number != kNoFailure) RaiseIoFailure(number, __builtin_return_address(0));
}
