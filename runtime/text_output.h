// Buffered text output, for standard output and for text files.
//
// Bytes collect in a buffer that is handed to the sink when it is full, at
// Flush, and, when the stream is a console, at every line end and every
// end-of-write step, so that a person at the console sees each piece as soon
// as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "runtime/platform.h"

// Where a stream's bytes go when its buffer is pushed out.
class TTextSink {
 public:
  virtual ~TTextSink() = default;
  // Delivers all `size` bytes; returns a failure number, 0 on success.
  virtual std::uint16_t Deliver(const char* data, std::size_t size) = 0;
};

// Delivers a stream's bytes to an open handle.
class THandleSink : public TTextSink {
 public:
  explicit THandleSink(platform::FileHandle handle) : FHandle(handle) {}
  std::uint16_t Deliver(const char* data, std::size_t size) override {
    return platform::WriteAll(FHandle, data, size);
  }

 private:
  platform::FileHandle FHandle;
};

class TTextOutput {
 public:
  // Buffer size for files and for redirected standard output.
  static constexpr std::size_t kBlockBuffer = 256 * 1024;

  // The buffer size for a stream: a console gets every piece at once, so a
  // small buffer is enough there.
  static constexpr std::size_t BufferFor(bool console) {
    return console ? 256 : kBlockBuffer;
  }

  // `sink` must outlive the stream.
  TTextOutput(TTextSink& sink, bool console, std::size_t capacity);

  TTextOutput(const TTextOutput&) = delete;
  TTextOutput& operator=(const TTextOutput&) = delete;

  bool IsConsole() const { return FConsole; }

  void Write(std::string_view text) {
    if (text.size() <= FCapacity - FLength) {
      std::memcpy(FBuffer.get() + FLength, text.data(), text.size());
      FLength += text.size();
    } else {
      WriteLong(text);
    }
  }

  // Writes the first `size` characters of `text`, of which `kReadable`
  // (at least `size`) may be read: a fixed-size copy is cheaper than one of
  // a varying length.
  template <std::size_t kReadable>
  void WriteFrom(const char* text, std::size_t size) {
    if (kReadable > FCapacity - FLength) Flush();
    std::memcpy(FBuffer.get() + FLength, text, kReadable);
    FLength += size;
  }

  void Write(char c) {
    if (FLength == FCapacity) Flush();
    FBuffer[FLength++] = c;
  }

  // For writers that form many pieces at once, on a stream that is not a
  // console: room for `size` bytes (at most the capacity) behind those
  // buffered, which count once passed to Commit.
  char* Room(std::size_t size) {
    if (size > FCapacity - FLength) Flush();
    return FBuffer.get() + FLength;
  }
  void Commit(std::size_t size) { FLength += size; }
  std::size_t Capacity() const { return FCapacity; }

  // Writes `text` and the line terminator CR LF.
  void WriteLine(std::string_view text);

  // Pushes the buffer out when the stream is a console.
  void EndWrite() {
    if (FConsole) Flush();
  }

  // Hands the buffered bytes to the sink and empties the buffer. If the sink
  // fails or takes fewer bytes, raises "Disk Full"; the bytes are dropped.
  void Flush();

  // Drops buffered bytes without writing them.
  void Discard() { FLength = 0; }

 private:
  void WriteLong(std::string_view text);

  TTextSink& FSink;
  bool FConsole;
  std::size_t FCapacity;
  std::size_t FLength = 0;
  std::unique_ptr<char[]> FBuffer;
};
