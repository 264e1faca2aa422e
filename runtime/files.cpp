#include "runtime/files.h"

#include "runtime/failures.h"

namespace {

// Closes `handle` when the file opened it (not a standard stream) and marks
// it closed; closing never fails.
void Release(platform::FileHandle& handle, bool owned) {
  if (owned && handle != platform::kNoHandle) platform::Close(handle);
  handle = platform::kNoHandle;
}

}  // namespace

TInputFile::TInputFile(const std::string& path)
    : FHandle(platform::StandardInput()), FOwned(!path.empty()) {
  if (FOwned) CheckIoResult(platform::OpenForReading(path, FHandle));
}

TInputFile::~TInputFile() { Close(); }

std::size_t TInputFile::Read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  CheckIoResult(platform::ReadSome(FHandle, buffer, size, got));
  return got;
}

void TInputFile::Close() { Release(FHandle, FOwned); }

TTextFile::TTextFile(const std::string& path)
    : FHandle(platform::StandardOutput()), FOwned(!path.empty()) {
  if (FOwned) CheckIoResult(platform::CreateForWriting(path, false, FHandle));
  const bool console = platform::IsConsole(FHandle);
  FSink = std::make_unique<THandleSink>(FHandle);
  FOutput = std::make_unique<TTextOutput>(*FSink, console,
                                          TTextOutput::BufferFor(console));
}

TTextFile::~TTextFile() { Release(FHandle, FOwned); }

void TTextFile::Close() {
  if (FHandle == platform::kNoHandle) return;
  try {
    FOutput->Flush();
  } catch (...) {
    Release(FHandle, FOwned);
    throw;
  }
  Release(FHandle, FOwned);
}

TByteFile::TByteFile(const std::string& path)
    : FHandle(platform::StandardOutput()), FOwned(!path.empty()) {
  if (FOwned) CheckIoResult(platform::CreateForWriting(path, true, FHandle));
}

TByteFile::~TByteFile() { Close(); }

void TByteFile::Write(const std::uint8_t* data, std::size_t size) {
  CheckIoResult(platform::WriteAll(FHandle, data, size));
}

void TByteFile::Close() { Release(FHandle, FOwned); }
