#include "runtime/files.h"

#include "runtime/failures.h"

namespace {

// The caller of the constructor or operation is the raise site.
#define RAISE_IF_FAILED(result)                                    \
  do {                                                             \
    const std::uint16_t failure_number = (result);                 \
    if (failure_number != kNoFailure) {                            \
      RaiseIoFailure(failure_number, __builtin_return_address(0)); \
    }                                                              \
  } while (false)

}  // namespace

TInputFile::TInputFile(const std::string& path)
    : FHandle(platform::StandardInput()), FOwned(!path.empty()) {
  if (FOwned) RAISE_IF_FAILED(platform::OpenForReading(path, FHandle));
}

TInputFile::~TInputFile() { Close(); }

std::size_t TInputFile::Read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  RAISE_IF_FAILED(platform::ReadSome(FHandle, buffer, size, got));
  return got;
}

void TInputFile::Close() {
  if (FOwned && FHandle != platform::kNoHandle) platform::Close(FHandle);
  FHandle = platform::kNoHandle;
}

TTextFile::TTextFile(const std::string& path)
    : FHandle(platform::StandardOutput()), FOwned(!path.empty()) {
  if (FOwned) {
    RAISE_IF_FAILED(platform::CreateForWriting(path, false, FHandle));
  }
  const bool console = platform::IsConsole(FHandle);
  FSink = std::make_unique<THandleSink>(FHandle);
  FOutput = std::make_unique<TTextOutput>(
      *FSink, console, console ? 256 : TTextOutput::kBlockBuffer);
}

TTextFile::~TTextFile() { Release(); }

void TTextFile::Close() {
  if (FHandle == platform::kNoHandle) return;
  try {
    FOutput->Flush();
  } catch (...) {
    Release();
    throw;
  }
  Release();
}

void TTextFile::Release() {
  if (FOwned && FHandle != platform::kNoHandle) platform::Close(FHandle);
  FHandle = platform::kNoHandle;
}

TByteFile::TByteFile(const std::string& path)
    : FHandle(platform::StandardOutput()), FOwned(!path.empty()) {
  if (FOwned) RAISE_IF_FAILED(platform::CreateForWriting(path, true, FHandle));
}

TByteFile::~TByteFile() { Close(); }

void TByteFile::Write(const std::uint8_t* data, std::size_t size) {
  RAISE_IF_FAILED(platform::WriteAll(FHandle, data, size));
}

void TByteFile::Close() {
  if (FOwned && FHandle != platform::kNoHandle) platform::Close(FHandle);
  FHandle = platform::kNoHandle;
}
