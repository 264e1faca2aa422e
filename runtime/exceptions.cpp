#include "runtime/exceptions.h"

#include <new>
#include <optional>

#include "runtime/call_stack.h"

// GCC and Clang both give the caller's address here; the constructor is kept
// out of line so that the address is the raise site, not this file.
__attribute__((noinline)) Exception::Exception(std::string message)
    : FMessage(std::make_shared<const std::string>(std::move(message))) {
  SetRaiseAddress(__builtin_return_address(0));
}

void Exception::SetRaiseAddress(const void* address) {
  FRaiseAddress = address;
  FCallerCount = WalkCallers(address, FCallers.data(), FCallers.size());
}

Exception::~Exception() = default;

namespace {

std::optional<EOutOfMemory> out_of_memory_object;
std::optional<EInvalidPointer> invalid_pointer_object;

}  // namespace

void CreateHeapFailureObjects() {
  if (!out_of_memory_object) out_of_memory_object.emplace("Out of memory");
  if (!invalid_pointer_object) {
    invalid_pointer_object.emplace("Invalid pointer operation");
  }
}

const EOutOfMemory& OutOfMemoryObject() {
  CreateHeapFailureObjects();
  return *out_of_memory_object;
}

const Exception* AsException(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& exception) {
    return &exception;
  } catch (const std::bad_alloc&) {
    return &OutOfMemoryObject();
  } catch (...) {
    return nullptr;
  }
}

const EInvalidPointer& InvalidPointerObject() {
  CreateHeapFailureObjects();
  return *invalid_pointer_object;
}
