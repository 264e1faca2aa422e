// The few operating-system services that quarnel needs, shaped by task.
//
// Exactly one backend file implements this header in a build
// (platform-posix.cpp, platform-win32.cpp, or platform-wasm.cpp for the web
// page); no other file includes a system header. Every
// operation that can fail returns a failure number (0 for success) that the
// backend has already mapped from its own error code with MapOsError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open file or standard stream. The value is the backend's own handle.
using FileHandle = std::intptr_t;

inline constexpr FileHandle kNoHandle = -1;

// The program's arguments after its own path, byte strings as the process
// received them.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// True when a file-system object exists at `path` and is not a directory;
// false for a directory, for nothing there, and for a path that cannot be
// queried (the empty path included).
bool IsExistingFile(const std::string& path);

FileHandle StandardInput();
FileHandle StandardOutput();
FileHandle StandardError();

// True when `handle` is an interactive character device (a console).
bool IsConsole(FileHandle handle);

// Opens an existing file for reading, held so that nobody writes it
// meanwhile: the open fails with "access denied" when a writer holds it.
// Other readers may share it on POSIX systems; on Windows it is opened
// unshared, so any other holder refuses it.
std::uint16_t OpenForReading(const std::string& path, FileHandle& handle);

// Creates `path` or replaces its contents, held exclusively. An existing file
// is emptied only after the exclusive hold is granted, so a file that
// somebody else holds is never touched. `with_read` asks for read access as
// well as write access.
std::uint16_t CreateForWriting(const std::string& path, bool with_read,
                               FileHandle& handle);

// The size of the file behind `handle` when it is a regular file, else 0.
std::uint64_t RegularFileSize(FileHandle handle);

// Reads at most `size` bytes; `got` is 0 at the end of the input.
std::uint16_t ReadSome(FileHandle handle, void* buffer, std::size_t size,
                       std::size_t& got);

// Writes all `size` bytes, resuming after short writes. A device that takes
// no byte at all is reported as full.
std::uint16_t WriteAll(FileHandle handle, const void* data, std::size_t size);

// Releases a handle opened by OpenForReading or CreateForWriting. The
// failure is where some file systems report that written bytes did not
// reach the medium (network file systems, quotas); the handle is released
// either way.
std::uint16_t Close(FileHandle handle);

// Hints that a large block of memory, to be filled from its start, is best
// backed by large pages, which makes touching it the first time far cheaper.
void PreferLargePages(void* block, std::size_t size);

// The offset of a code address into the program's own image, stable from
// run to run so that it can be looked up in the executable.
std::uint32_t ImageOffset(const void* address);

// True when `address` lies in the program's own code, not in a shared
// library or the system's.
bool IsInImage(const void* address);

// Whether the unwinder's instruction pointer `ip` shows a frame running at
// the code address `code`. A frame resumed into after a fault shows an
// address just past the faulting instruction (see InstallFaultHandlers);
// each processor's own rules are kept by the backend.
bool UnwindsAt(std::uintptr_t ip, const void* code);

// Routes processor faults (invalid memory access, division by zero, illegal
// instruction) into RaiseFailure with their run-time numbers. The same
// signals sent by another process keep their default action, and a write
// past a file-size limit fails as a full medium instead of ending the
// process.
void InstallFaultHandlers();

// Whether a failed operation was reading or writing: some system error codes
// (an I/O error of the device) stand for a read fault or a write fault.
enum class TAccess { kReading, kWriting };

// Maps the system's error code of a failed open, read, write or close onto
// a failure number (see failures.h). A code without a row of its own is
// passed on as the system numbers it (on Windows, the failure numbers'
// own numbering) or as UnmappedCode of it (on POSIX systems, whose codes
// would otherwise read as failures they are not).
std::uint16_t MapOsError(int code, TAccess access);

// Tells whoever runs the program the message of the error line just
// written, where there is one to tell (the web backend's host, which then
// need not read it back out of standard output); elsewhere it does nothing.
void ErrorLineWritten(std::string_view message);

// Ends the process at once with `status`; nothing is flushed.
[[noreturn]] void ExitProcess(int status);

}  // namespace platform
