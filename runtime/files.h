// Checked files: every open, read, write and close is tested as it returns,
// and a failure is raised at once as the exception of its failure number.
//
// An empty path names a standard stream: standard input for reading,
// standard output for writing. While a file is open nobody else may write
// it (see platform.h for what each system lets others do meanwhile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "runtime/platform.h"
#include "runtime/text_output.h"

// An existing file opened for reading, piece by piece.
class TInputFile {
 public:
  // The most bytes of a piece; larger reads were measured no faster
  // (bench/io_options), and a small buffer keeps the resident set small.
  static constexpr std::size_t kReadChunk = 256 * 1024;

  explicit TInputFile(const std::string& path);
  ~TInputFile();

  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // The next piece of the input, empty at its end; readable until the next
  // call or Close. What was appended meanwhile is read too. A regular file
  // opened by its path that ends before the length it had when opened (cut
  // by another program meanwhile) fails as a failed read does: a shorter
  // image is never taken for the file.
  std::string_view Next();

  // The file's size when it is a regular file, else 0.
  std::uint64_t SizeHint() const { return FSizeAtOpen; }

  // Releases the file; closing an input never fails.
  void Close();

 private:
  // The read buffer starts on a page: Linux copies a read of more than
  // 128 KiB into a buffer that does not several times as slowly.
  static constexpr std::align_val_t kAlignment{4096};
  struct TAlignedDelete {
    void operator()(char* buffer) const {
      ::operator delete[](buffer, kAlignment);
    }
  };

  platform::FileHandle FHandle;
  bool FOwned;
  std::uint64_t FSizeAtOpen = 0;
  std::uint64_t FRead = 0;  // bytes read so far
  std::unique_ptr<char[], TAlignedDelete> FBuffer;
};

// A text file created (or emptied) for writing, buffered.
class TTextFile {
 public:
  explicit TTextFile(const std::string& path);
  // Releases the file without pushing out buffered bytes, so a writer
  // interrupted by a failure leaves what had reached the file.
  ~TTextFile();

  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  TTextOutput& Output() { return *FOutput; }

  // Pushes out the buffer ("Disk Full" when it cannot be written in full),
  // then releases the file; a failed close is raised with the message of
  // the system's error code, the file holding what was written.
  void Close();

 private:
  platform::FileHandle FHandle;
  bool FOwned;
  std::unique_ptr<THandleSink> FSink;
  std::unique_ptr<TTextOutput> FOutput;
};

// A file of bytes created (or emptied) for reading and writing.
class TByteFile {
 public:
  explicit TByteFile(const std::string& path);
  // Releases the file unchecked: only a failure ends a writer early.
  ~TByteFile();

  TByteFile(const TByteFile&) = delete;
  TByteFile& operator=(const TByteFile&) = delete;

  // Writes all bytes, unbuffered; a failure is raised with the message of
  // the system's error code.
  void Write(const std::uint8_t* data, std::size_t size);

  // Releases the file; a failed close is raised with the message of the
  // system's error code, the file holding what was written.
  void Close();

 private:
  platform::FileHandle FHandle;
  bool FOwned;
};
