// The WebAssembly backend of platform.h: a run of the program in the web
// page's worker, or under node in the npm package. Its files are the
// host's: the input, the target and standard output, whose bytes go to the
// host as they are written. The host is the JavaScript object
// Module.quarnelHost (npm/lib/host.js: the one host of the page and the
// package, and the command's file host beside it).
//
// The protocol's numbers are said here once and given to the host by
// quarnel_protocol: the streams' numbers, and how a host reports a
// failure, as a negative number: -(1 + i) for the error named i-th in
// errorNames (the POSIX table's, then EIO), or -(systemCode + n) for any
// other system code n. The mapping is then the POSIX backend's. A page or
// node has no signals to turn into failures.
#include <emscripten.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "runtime/errno_rows.h"
#include "runtime/failures.h"
#include "runtime/platform.h"

namespace {

// The handles: the three standard streams, the input and the target.
constexpr platform::FileHandle kInput = 3;
constexpr platform::FileHandle kTarget = 4;

// Host failures at or beyond this are another system code (see above).
constexpr int kSystemCode = 0x10000;
// The index of EIO among the names, after the table's.
constexpr std::size_t kIoErrorIndex = std::size(platform::kErrnoRows);

// clang-format off
EM_JS(int, HostIsExistingFile, (const char* path), {
  return Module.quarnelHost.isExistingFile(UTF8ToString(path)) ? 1 : 0;
});
EM_JS(int, HostIsDirectory, (const char* path), {
  return Module.quarnelHost.isDirectory(UTF8ToString(path)) ? 1 : 0;
});
EM_JS(int, HostIsConsole, (int stream), {
  return Module.quarnelHost.isConsole(stream) ? 1 : 0;
});
EM_JS(int, HostOpen, (const char* path), {
  return Module.quarnelHost.open(UTF8ToString(path));
});
EM_JS(double, HostInputSize, (), {
  return Module.quarnelHost.inputSize();
});
EM_JS(int, HostRead, (char* buffer, int size), {
  return Module.quarnelHost.read(HEAPU8.subarray(buffer, buffer + size));
});
EM_JS(int, HostCreate, (const char* path, int with_read), {
  return Module.quarnelHost.create(UTF8ToString(path), with_read !== 0);
});
EM_JS(int, HostWrite, (int stream, const char* data, int size), {
  return Module.quarnelHost.write(stream, HEAPU8.subarray(data, data + size));
});
EM_JS(int, HostClose, (int stream), {
  return Module.quarnelHost.close(stream);
});
EM_JS(void, HostErrorLine, (const char* message, int size), {
  Module.quarnelHost.errorLine(UTF8ToString(message, size));
});
// clang-format on

// The failure number of a host's negative result.
std::uint16_t HostFailure(int result, platform::TAccess access) {
  const int code = -result;
  if (code >= kSystemCode) return UnmappedCode(code - kSystemCode);
  const auto index = static_cast<std::size_t>(code - 1);
  if (index < kIoErrorIndex) return platform::kErrnoRows[index].failure;
  if (index == kIoErrorIndex) {
    return access == platform::TAccess::kReading ? kReadFault : kWriteFault;
  }
  return UnmappedCode(code);
}

// Whether the host's failure is the table's ENOENT.
bool IsNoEntry(int result) {
  return result < 0 && -result - 1 < static_cast<int>(kIoErrorIndex) &&
         platform::kErrnoRows[-result - 1].code == ENOENT;
}

// Whether the directory part of `path` exists, to tell a missing file from
// a missing directory.
bool DirectoryOfExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  return HostIsDirectory(directory.c_str()) != 0;
}

}  // namespace

// The protocol's numbers, as JSON: {"streams": {"stdout", "stderr",
// "input", "target"}, "systemCode", "errorNames": the POSIX table's, then
// EIO}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quarnel_protocol() {
  static const std::string json = [] {
    std::string names;
    for (const platform::TErrnoRow& row : platform::kErrnoRows) {
      names += '"' + std::string(row.name) + "\",";
    }
    return "{\"streams\":{\"stdout\":" +
           std::to_string(platform::StandardOutput()) +
           ",\"stderr\":" + std::to_string(platform::StandardError()) +
           ",\"input\":" + std::to_string(kInput) +
           ",\"target\":" + std::to_string(kTarget) +
           "},\"systemCode\":" + std::to_string(kSystemCode) +
           ",\"errorNames\":[" + names + "\"EIO\"]}";
  }();
  return json.c_str();
}

namespace platform {

std::uint16_t MapOsError(int code, TAccess access) {
  return HostFailure(code, access);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool IsExistingFile(const std::string& path) {
  return !path.empty() && HostIsExistingFile(path.c_str()) != 0;
}

FileHandle StandardInput() { return 0; }
FileHandle StandardOutput() { return 1; }
FileHandle StandardError() { return 2; }

bool IsConsole(FileHandle handle) {
  return HostIsConsole(static_cast<int>(handle)) != 0;
}

std::uint16_t OpenForReading(const std::string& path, FileHandle& handle) {
  const int result = HostOpen(path.c_str());
  if (result < 0) {
    if (IsNoEntry(result) && !DirectoryOfExists(path)) return kPathNotFound;
    return HostFailure(result, TAccess::kReading);
  }
  handle = kInput;
  return kNoFailure;
}

std::uint16_t CreateForWriting(const std::string& path, bool with_read,
                               FileHandle& handle) {
  const int result = HostCreate(path.c_str(), with_read ? 1 : 0);
  if (result < 0) {
    // Creating: a missing entry is a missing directory.
    if (IsNoEntry(result)) return kPathNotFound;
    return HostFailure(result, TAccess::kWriting);
  }
  handle = kTarget;
  return kNoFailure;
}

std::uint64_t RegularFileSize(FileHandle handle) {
  if (handle != kInput) return 0;
  return static_cast<std::uint64_t>(HostInputSize());
}

std::uint16_t ReadSome(FileHandle handle, void* buffer, std::size_t size,
                       std::size_t& got) {
  got = 0;
  if (handle != kInput) return kInvalidHandle;
  constexpr std::size_t kLargest = 1 << 30;
  const int read =
      HostRead(static_cast<char*>(buffer),
               static_cast<int>(size < kLargest ? size : kLargest));
  if (read < 0) return HostFailure(read, TAccess::kReading);
  got = static_cast<std::size_t>(read);
  return kNoFailure;
}

std::uint16_t WriteAll(FileHandle handle, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  constexpr std::size_t kLargest = 1 << 30;
  while (size > 0) {
    const std::size_t part = size < kLargest ? size : kLargest;
    const int result =
        HostWrite(static_cast<int>(handle), next, static_cast<int>(part));
    if (result < 0) return HostFailure(result, TAccess::kWriting);
    next += part;
    size -= part;
  }
  return kNoFailure;
}

std::uint16_t Close(FileHandle handle) {
  const int result = HostClose(static_cast<int>(handle));
  return result < 0 ? HostFailure(result, TAccess::kWriting) : kNoFailure;
}

void PreferLargePages(void*, std::size_t) {}

// Code has no addresses a report could name in a page.
std::uint32_t ImageOffset(const void*) { return 0; }
bool IsInImage(const void*) { return false; }
bool UnwindsAt(std::uintptr_t, const void*) { return false; }

void InstallFaultHandlers() {}

void ErrorLineWritten(std::string_view message) {
  HostErrorLine(message.data(), static_cast<int>(message.size()));
}

void ExitProcess(int status) { std::exit(status); }

}  // namespace platform
