// The exception classes through which every failure travels to the one place
// that reports it.
//
// Copies share their message, so copying an exception (as `throw` does)
// never allocates: the pre-built out-of-memory object can be raised when the
// heap is exhausted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>

// Root of all failures: a message text, the code address it was raised at
// and the routines that called the raiser.
class Exception {
 public:
  // The most callers recorded at a raise.
  static constexpr std::size_t kMostCallers = 16;

  // Records the caller's code address as the raise address.
  explicit Exception(std::string message);
  virtual ~Exception();

  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const std::string& Message() const { return *FMessage; }
  virtual const char* ClassName() const { return "Exception"; }

  const void* RaiseAddress() const { return FRaiseAddress; }
  // Also records the callers of the routine at `address` from the current
  // stack, which must still hold it; allocates nothing.
  void SetRaiseAddress(const void* address);

  // Return addresses of the routines that called the raiser, innermost
  // first.
  std::span<const void* const> Callers() const {
    return {FCallers.data(), FCallerCount};
  }

 private:
  std::shared_ptr<const std::string> FMessage;
  const void* FRaiseAddress;
  std::array<const void*, kMostCallers> FCallers{};
  std::size_t FCallerCount = 0;
};

// Declares an exception class that adds nothing but its name.
#define QUARNEL_EXCEPTION_CLASS(Name, Base)                  \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    const char* ClassName() const override { return #Name; } \
  }

// A failed file or console operation, with its failure number.
class EInOutError : public Exception {
 public:
  EInOutError(std::uint16_t error_code, std::string message)
      : Exception(std::move(message)), FErrorCode(error_code) {}
  const char* ClassName() const override { return "EInOutError"; }
  std::uint16_t ErrorCode() const { return FErrorCode; }

 private:
  std::uint16_t FErrorCode;
};

QUARNEL_EXCEPTION_CLASS(EHeapMemoryError, Exception);
QUARNEL_EXCEPTION_CLASS(EOutOfMemory, EHeapMemoryError);
QUARNEL_EXCEPTION_CLASS(EInvalidPointer, EHeapMemoryError);
QUARNEL_EXCEPTION_CLASS(EExternal, Exception);
QUARNEL_EXCEPTION_CLASS(EInterror, EExternal);
QUARNEL_EXCEPTION_CLASS(EDivByZero, EInterror);
QUARNEL_EXCEPTION_CLASS(ERangeError, EInterror);
QUARNEL_EXCEPTION_CLASS(EIntOverflow, EInterror);
QUARNEL_EXCEPTION_CLASS(EMathError, EExternal);
QUARNEL_EXCEPTION_CLASS(EOverflow, EMathError);
QUARNEL_EXCEPTION_CLASS(EInvalidOp, EMathError);
QUARNEL_EXCEPTION_CLASS(EAccessViolation, EExternal);
QUARNEL_EXCEPTION_CLASS(EControlC, EExternal);
QUARNEL_EXCEPTION_CLASS(EPrivilege, EExternal);

#undef QUARNEL_EXCEPTION_CLASS

// The two objects built at start-up so that an exhausted heap can still be
// reported: "Out of memory" and "Invalid pointer operation". Raising a copy
// allocates nothing.
const EOutOfMemory& OutOfMemoryObject();
const EInvalidPointer& InvalidPointerObject();

// Builds the two objects above; called once before the program's own code.
void CreateHeapFailureObjects();

// The Exception that `failure` holds; for std::bad_alloc, the pre-built
// out-of-memory object; null for any other object. The result lives as long
// as `failure` does.
const Exception* AsException(const std::exception_ptr& failure);
