// The Win32 backend of platform.h.
#include <windows.h>

#include <array>
#include <string>

#include "runtime/command_line.h"
#include "runtime/failures.h"
#include "runtime/platform.h"

namespace platform {

namespace {

HANDLE ToHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// Paths this long need the \\?\ form, which only the wide calls take.
constexpr std::size_t kLongPath = MAX_PATH - 12;

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The \\?\ form of a long path: absolute, in the system's code page as the
// ANSI calls would read it. Empty when it cannot be formed.
std::wstring LongPathForm(const std::string& path) {
  const int length = ::MultiByteToWideChar(
      CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                        wide.data(), length);
  const DWORD full_length =
      ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (full_length == 0) return {};
  std::wstring full(full_length, L'\0');
  const DWORD written =
      ::GetFullPathNameW(wide.c_str(), full_length, full.data(), nullptr);
  if (written == 0 || written >= full_length) return {};
  full.resize(written);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Every file is opened unshared and with an inheritable handle.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::string name = WithBackslashes(path);
  if (name.size() >= kLongPath) {
    const std::wstring long_name = LongPathForm(name);
    if (!long_name.empty()) {
      return ::CreateFileW(long_name.c_str(), access, 0, &security, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
  }
  return ::CreateFileA(name.c_str(), access, 0, &security, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::uint16_t LastFailure(TAccess access) {
  return MapOsError(static_cast<int>(::GetLastError()), access);
}

}  // namespace

std::uint16_t MapOsError(int code, TAccess) {
  if (code >= 19 && code <= 31) return static_cast<std::uint16_t>(code + 131);
  switch (code) {
    case ERROR_SHARING_VIOLATION:  // 32: somebody else holds the file
    case ERROR_DIR_NOT_EMPTY:      // 145
    case ERROR_ALREADY_EXISTS:     // 183
      return kAccessDenied;
    case ERROR_DISK_FULL:  // 112
      return kDiskFull;
    default:
      return static_cast<std::uint16_t>(code);
  }
}

std::vector<std::string> CommandLineArguments(int, char**) {
  return SplitCommandLine(::GetCommandLineA());
}

bool IsExistingFile(const std::string& path) {
  if (path.empty()) return false;
  const std::string name = WithBackslashes(path);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (name.size() >= kLongPath) {
    const std::wstring long_name = LongPathForm(name);
    if (!long_name.empty())
      attributes = ::GetFileAttributesW(long_name.c_str());
  } else {
    attributes = ::GetFileAttributesA(name.c_str());
  }
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileHandle StandardInput() {
  return FromHandle(::GetStdHandle(STD_INPUT_HANDLE));
}
FileHandle StandardOutput() {
  return FromHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
}
FileHandle StandardError() {
  return FromHandle(::GetStdHandle(STD_ERROR_HANDLE));
}

bool IsConsole(FileHandle handle) {
  return ::GetFileType(ToHandle(handle)) == FILE_TYPE_CHAR;
}

std::uint16_t OpenForReading(const std::string& path, FileHandle& handle) {
  const HANDLE file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return LastFailure(TAccess::kReading);
  handle = FromHandle(file);
  return kNoFailure;
}

std::uint16_t CreateForWriting(const std::string& path, bool with_read,
                               FileHandle& handle) {
  // Unshared, so the system refuses the open, and leaves the file alone,
  // while somebody else holds it.
  const DWORD access = with_read ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
  const HANDLE file = OpenFile(path, access, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return LastFailure(TAccess::kWriting);
  handle = FromHandle(file);
  return kNoFailure;
}

std::uint64_t RegularFileSize(FileHandle handle) {
  LARGE_INTEGER size;
  if (::GetFileType(ToHandle(handle)) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(ToHandle(handle), &size)) {
    return 0;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint16_t ReadSome(FileHandle handle, void* buffer, std::size_t size,
                       std::size_t& got) {
  constexpr std::size_t kLargestRead = 1u << 30;
  DWORD read = 0;
  got = 0;
  if (!::ReadFile(ToHandle(handle), buffer,
                  static_cast<DWORD>(size < kLargestRead ? size : kLargestRead),
                  &read, nullptr)) {
    // The writer of a pipe has gone: that is the end of the input.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return kNoFailure;
    return LastFailure(TAccess::kReading);
  }
  got = read;
  return kNoFailure;
}

std::uint16_t WriteAll(FileHandle handle, const void* data, std::size_t size) {
  constexpr std::size_t kLargestWrite = 1u << 30;
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    const DWORD part =
        static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
    if (!::WriteFile(ToHandle(handle), next, part, &written, nullptr)) {
      return LastFailure(TAccess::kWriting);
    }
    if (written == 0) return kDiskFull;
    next += written;
    size -= written;
  }
  return kNoFailure;
}

std::uint16_t Close(FileHandle handle) {
  if (::CloseHandle(ToHandle(handle))) return kNoFailure;
  return LastFailure(TAccess::kWriting);
}

void PreferLargePages(void*, std::size_t) {}

std::uint32_t ImageOffset(const void* address) {
  return static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(address) -
      reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr)));
}

bool IsInImage(const void* address) {
  const auto* base =
      reinterpret_cast<const unsigned char*>(::GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address) -
                                reinterpret_cast<std::uintptr_t>(base);
  return offset < nt->OptionalHeader.SizeOfImage;
}

// A frame resumed into after a fault shows the faulting instruction's
// address or one byte past it; no call instruction is one byte long, so no
// true return address is mistaken for it.
bool UnwindsAt(std::uintptr_t ip, const void* code) {
  const auto at = reinterpret_cast<std::uintptr_t>(code);
  return ip == at || ip == at + 1;
}

namespace {

struct TFaultRow {
  DWORD code;
  std::uint16_t number;
};

constexpr TFaultRow kFaultRows[] = {
    {EXCEPTION_INT_DIVIDE_BY_ZERO, kDivisionByZero},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, kDivisionByZero},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, kRangeCheck},
    {EXCEPTION_STACK_OVERFLOW, kStackOverflow},
    {EXCEPTION_FLT_OVERFLOW, kFloatOverflow},
    {EXCEPTION_FLT_INVALID_OPERATION, kInvalidFloatOperation},
    {EXCEPTION_FLT_INEXACT_RESULT, kInvalidFloatOperation},
    {EXCEPTION_FLT_STACK_CHECK, kInvalidFloatOperation},
    {EXCEPTION_INT_OVERFLOW, kIntegerOverflow},
    {EXCEPTION_ACCESS_VIOLATION, kAccessViolation},
    {EXCEPTION_ILLEGAL_INSTRUCTION, kAccessViolation},
    {STATUS_CONTROL_C_EXIT, kControlC},
    {EXCEPTION_PRIV_INSTRUCTION, kPrivilegedInstruction},
};

std::uint16_t FaultNumber(DWORD code) {
  for (const TFaultRow& row : kFaultRows) {
    if (row.code == code) return row.number;
  }
  // Error severity: the top two bits set.
  return (code & 0xC0000000u) == 0xC0000000u ? kControlC : kUnknownFault;
}

// Where a fault resumes: raised as if called from the faulting instruction,
// so that unwinding passes through the code that faulted.
std::uint16_t fault_number = 0;
const void* fault_address = nullptr;

[[noreturn]] void RaiseFault() { RaiseFailure(fault_number, fault_address); }

#if defined(_M_X64) || defined(__x86_64__)
// A call leaves the stack 8 bytes off a 16-byte boundary, which the code
// entered expects; faulting code can stand at either offset. Entered with the
// other one, this calls RaiseFault with the offset a call gives, and holds
// no frame of its own: the unwinder finds the faulting instruction's address
// right at the stack pointer, as in a leaf routine.
__attribute__((naked, noreturn)) void RaiseFaultRealigned() {
  asm volatile(
      "call %P0\n\t"
      "ud2" ::"i"(&RaiseFault));
}
#endif

LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS* fault) {
  fault_number = FaultNumber(fault->ExceptionRecord->ExceptionCode);
  fault_address = fault->ExceptionRecord->ExceptionAddress;
  CONTEXT* context = fault->ContextRecord;
#if defined(_M_X64) || defined(__x86_64__)
  context->Rsp -= sizeof(DWORD64);
  *reinterpret_cast<DWORD64*>(context->Rsp) = context->Rip;
  context->Rip = context->Rsp % 16 == 8
                     ? reinterpret_cast<DWORD64>(&RaiseFault)
                     : reinterpret_cast<DWORD64>(&RaiseFaultRealigned);
#else
  // The DWARF unwinder looks a return address up one byte back, inside the
  // call it returns from; one past the faulting instruction's first byte
  // makes that lookup land on the instruction itself, also when it is the
  // first of its function.
  context->Esp -= sizeof(DWORD);
  *reinterpret_cast<DWORD*>(context->Esp) = context->Eip + 1;
  context->Eip = reinterpret_cast<DWORD>(&RaiseFault);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void InstallFaultHandlers() { ::SetUnhandledExceptionFilter(OnUnhandledFault); }

// Nobody to tell: the error line is all there is.
void ErrorLineWritten(std::string_view) {}

void ExitProcess(int status) { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace platform
