// Failure numbers and the exceptions they become.
//
// I/O results and run-time failures share one numbering; 0 means no failure.
// A file or console operation that fails is turned into an exception at
// once by RaiseIoFailure, so no failure number is ever left pending.
#pragma once

#include <cstdint>
#include <string>

// Failure numbers that the program itself produces or tests for.
enum TFailureNumber : std::uint16_t {
  kNoFailure = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,  // a directory on the path does not exist
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,  // also sharing violations and existing objects
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kReadPastEnd = 100,      // of a byte file; does not arise here
  kDiskFull = 101,         // also any failed or short write of a text buffer
  kFileNotAssigned = 102,  // does not arise here
  kFileNotOpen = 103,      // does not arise here
  kFileNotOpenForInput = 104,   // does not arise here
  kFileNotOpenForOutput = 105,  // does not arise here
  kInvalidInput = 106,          // does not arise here
  // Windows' codes 19 to 31 plus 131, which the other systems' mappings
  // reuse. They have no text of their own: they read as the fallback.
  kFirstDeviceFailure = 150,
  kWriteProtected = 150,  // system code 19 plus 131
  kNoSuchUnit = 151,      // system code 20 plus 131
  kDriveNotReady = 152,   // system code 21 plus 131
  kWriteFault = 160,      // system code 29 plus 131
  kReadFault = 161,       // system code 30 plus 131
  kLastDeviceFailure = 162,
  kDivisionByZero = 200,
  kRangeCheck = 201,
  kStackOverflow = 202,
  kOutOfMemory = 203,
  kInvalidPointer = 204,
  kFloatOverflow = 205,
  kFloatUnderflow = 206,
  kInvalidFloatOperation = 207,
  kIntegerOverflow = 215,
  kAccessViolation = 216,
  kControlC = 217,  // also every other error-severity system fault
  kPrivilegedInstruction = 218,
  kUnknownFault = 255,
};

// A POSIX system code without a failure number of its own is passed on
// marked (UnmappedCode(EINTR)), so that it never takes the text of the
// failure that happens to share its value: it reads as the fallback with
// the code itself. The codes of POSIX systems all lie below the mark.
inline constexpr std::uint16_t kUnmappedCodeMark = 0x8000;

constexpr std::uint16_t UnmappedCode(int code) {
  return static_cast<std::uint16_t>(kUnmappedCodeMark | code);
}

// "Unknown Run-Time error : " and the number, zero-filled to three digits.
std::string FallbackMessage(std::uint16_t number);

// Raises the exception of a run-time or I/O failure number as raised at
// `address`: the run-time class and text for run-time numbers, EInOutError
// for I/O numbers, Exception with the fallback message for any other.
[[noreturn]] void RaiseFailure(std::uint16_t number, const void* address);

// Raises the failure of a file or console operation as raised at `address`:
// EInOutError for numbers with an I/O text, otherwise Exception with the
// fallback message (of the code itself for a marked system code). A system code
// that happens to equal a run-time number is reported by the fallback, never as
// a processor or heap fault.
[[noreturn]] void RaiseIoFailure(std::uint16_t number, const void* address);

// Raises the I/O failure when `number` is not 0; the raise address is the
// caller's.
void CheckIoResult(std::uint16_t number);
