// The WebAssembly backend of platform.h, for the web page: a run of the
// program in the page's worker. Its files are the page's: the one input the
// user chose, read through the host, and the target and standard output,
// whose bytes go to the host as they are written. The host is the
// JavaScript object Module.quarnelHost (see web/worker.js).
//
// A page has no signals to turn into failures.
#include <emscripten.h>

#include <cstdlib>

#include "runtime/failures.h"
#include "runtime/platform.h"

namespace {

// The handles: the three standard streams, the input and the target.
constexpr platform::FileHandle kInput = 3;
constexpr platform::FileHandle kTarget = 4;

// clang-format off
EM_JS(int, HostHasFile, (const char* path), {
  return Module.quarnelHost.hasFile(UTF8ToString(path)) ? 1 : 0;
});
EM_JS(double, HostInputSize, (), {
  return Module.quarnelHost.inputSize();
});
EM_JS(int, HostRead, (char* buffer, int size), {
  return Module.quarnelHost.read(HEAPU8.subarray(buffer, buffer + size));
});
EM_JS(void, HostCreate, (const char* path), {
  Module.quarnelHost.create(UTF8ToString(path));
});
EM_JS(void, HostWrite, (int stream, const char* data, int size), {
  Module.quarnelHost.write(stream, HEAPU8.subarray(data, data + size));
});
// clang-format on

}  // namespace

namespace platform {

std::uint16_t MapOsError(int code, TAccess) { return UnmappedCode(code); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool IsExistingFile(const std::string& path) {
  return !path.empty() && HostHasFile(path.c_str()) != 0;
}

FileHandle StandardInput() { return 0; }
FileHandle StandardOutput() { return 1; }
FileHandle StandardError() { return 2; }

// The page shows standard output whole: never a console.
bool IsConsole(FileHandle) { return false; }

std::uint16_t OpenForReading(const std::string& path, FileHandle& handle) {
  if (HostHasFile(path.c_str()) == 0) return kFileNotFound;
  handle = kInput;
  return kNoFailure;
}

std::uint16_t CreateForWriting(const std::string& path, bool,
                               FileHandle& handle) {
  HostCreate(path.c_str());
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
  // The host gives -1 when the file can no longer be read (changed or
  // removed since it was chosen).
  const int read =
      HostRead(static_cast<char*>(buffer),
               static_cast<int>(size < kLargest ? size : kLargest));
  if (read < 0) return kReadFault;
  got = static_cast<std::size_t>(read);
  return kNoFailure;
}

std::uint16_t WriteAll(FileHandle handle, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  constexpr std::size_t kLargest = 1 << 30;
  while (size > 0) {
    const std::size_t part = size < kLargest ? size : kLargest;
    HostWrite(static_cast<int>(handle), next, static_cast<int>(part));
    next += part;
    size -= part;
  }
  return kNoFailure;
}

std::uint16_t Close(FileHandle) { return kNoFailure; }

void PreferLargePages(void*, std::size_t) {}

// Code has no addresses a report could name in a page.
std::uint32_t ImageOffset(const void*) { return 0; }
bool IsInImage(const void*) { return false; }
bool UnwindsAt(std::uintptr_t, const void*) { return false; }

void InstallFaultHandlers() {}

void ExitProcess(int status) { std::exit(status); }

}  // namespace platform
