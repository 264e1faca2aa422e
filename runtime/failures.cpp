#include "runtime/failures.h"

#include <array>
#include <string_view>

#include "runtime/exceptions.h"

namespace {

struct TIoText {
  std::uint16_t number;
  std::string_view message;
};

constexpr std::array<TIoText, 13> kIoTexts{{
    {2, "File not found"},
    {3, "Invalid filename"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid file handle"},
    {15, "Invalid drive specified"},
    {100, "Read past end of file"},
    {101, "Disk Full"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid input"},
}};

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

template <class TClass>
[[noreturn]] void ThrowCopy(const TClass& prebuilt, const void* address) {
  TClass failure = prebuilt;
  failure.SetRaiseAddress(address);
  throw failure;
}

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
constexpr std::array<TRunTimeClass, 11> kRunTimeClasses{{
    {203, ThrowOutOfMemory, "Out of memory"},
    {204, ThrowInvalidPointer, "Invalid pointer operation"},
    {200, ThrowAs<EDivByZero>, "Division by zero"},
    {201, ThrowAs<ERangeError>, "Range check error"},
    {205, ThrowAs<EOverflow>, "Floating point overflow"},
    {206, ThrowAs<EOverflow>, "Floating point underflow"},
    {207, ThrowAs<EInvalidOp>, "Invalid floating point operation"},
    {215, ThrowAs<EIntOverflow>, "Arithmetic overflow"},
    {216, ThrowAs<EAccessViolation>, "Access violation"},
    {217, ThrowAs<EControlC>, "Control-C hit"},
    {218, ThrowAs<EPrivilege>, "Privileged instruction"},
}};

}  // namespace

std::string FallbackMessage(std::uint16_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Unknown Run-Time error : " + digits;
}

void RaiseIoFailure(std::uint16_t number, const void* address) {
  if (number & kUnmappedCodeMark) {
    ThrowAs<Exception>(FallbackMessage(static_cast<std::uint16_t>(
                           number & ~kUnmappedCodeMark)),
                       address);
  }
  if (const TIoText* row = FindIoText(number)) {
    EInOutError failure(number, std::string(row->message));
    failure.SetRaiseAddress(address);
    throw failure;
  }
  ThrowAs<Exception>(FallbackMessage(number), address);
}

void RaiseFailure(std::uint16_t number, const void* address) {
  for (const TRunTimeClass& row : kRunTimeClasses) {
    if (row.number == number) {
      row.raise(row.message, address);
    }
  }
  RaiseIoFailure(number, address);
}

__attribute__((noinline)) void CheckIoResult(std::uint16_t number) {
  if (number != kNoFailure) RaiseIoFailure(number, __builtin_return_address(0));
}
