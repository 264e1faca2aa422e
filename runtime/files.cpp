/*
 * Opens, reads, writes and closes files through the platform layer, turning failure numbers into
 * exceptions with CheckIoResult. Each class starts on a standard stream and replaces that handle
 * only when a path is given. Closing and destruction both go through Release, whose cleared handle
 * makes a second release harmless.
 */
#include "runtime/files.h"

#include "runtime/failures.h"

namespace {

// Closes `handle` when the file opened it (not a standard stream) and marks
// it closed. Returns the close's failure number.
std::uint16_t Release(platform::FileHandle& handle, bool owned) {
  std::uint16_t failure = kNoFailure;
  if (owned && handle != platform::kNoHandle) failure = platform::Close(handle);
  // Cleared even when the close failed, so the destructor does not close the same handle again.
  handle = platform::kNoHandle;
  return failure;
}

}  // namespace

TInputFile::TInputFile(const std::string& path)
    : FHandle(platform::StandardInput()),
      FOwned(!path.empty()),
      // Before the open: a failed allocation leaves no handle behind.
      FBuffer(static_cast<char*>(::operator new[](kReadChunk, kAlignment))) {
  if (FOwned) {
    CheckIoResult(platform::OpenForReading(path, FHandle));
    FSizeAtOpen = platform::RegularFileSize(FHandle);
  }
}

TInputFile::~TInputFile() { Close(); }

std::string_view TInputFile::Next() {
  std::size_t got = 0;
  CheckIoResult(platform::ReadSome(FHandle, FBuffer.get(), kReadChunk, got));
  FRead += got;
  // A file of 1000 bytes at opening that ends after 600 raises here; standard input keeps a size
  // of 0, so its end always passes.
  if (got == 0 && FRead < FSizeAtOpen) CheckIoResult(kReadFault);
  return {FBuffer.get(), got};
}

// What was read has been read: a failed close loses nothing.
void TInputFile::Close() { Release(FHandle, FOwned); }

TTextFile::TTextFile(const std::string& path)
    : FHandle(platform::StandardOutput()), FOwned(!path.empty()) {
  if (FOwned) CheckIoResult(platform::CreateForWriting(path, false, FHandle));
  const bool console = platform::IsConsole(FHandle);
  FSink = std::make_unique<THandleSink>(FHandle);
  // The output writes through the sink, so the sink has to exist first.
  FOutput = std::make_unique<TTextOutput>(*FSink, console,
                                          TTextOutput::BufferFor(console));
}

TTextFile::~TTextFile() { Release(FHandle, FOwned); }

void TTextFile::Close() {
  if (FHandle == platform::kNoHandle) return;
  try {
    FOutput->Flush();
  } catch (...) {
    // The close's own result is dropped, so the caller sees the flush failure.
    Release(FHandle, FOwned);
    throw;
  }
  CheckIoResult(Release(FHandle, FOwned));
}

TByteFile::TByteFile(const std::string& path)
    : FHandle(platform::StandardOutput()), FOwned(!path.empty()) {
  if (FOwned) CheckIoResult(platform::CreateForWriting(path, true, FHandle));
}

TByteFile::~TByteFile() { Release(FHandle, FOwned); }

void TByteFile::Write(const std::uint8_t* data, std::size_t size) {
  CheckIoResult(platform::WriteAll(FHandle, data, size));
}

void TByteFile::Close() { CheckIoResult(Release(FHandle, FOwned)); }
