// The byte image: the data bytes of a hex file, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A growable array of bytes with a 32-bit signed length. Running out of
// memory, or growing past the largest length, raises "Out of memory".
class TBinaryCollection {
 public:
  using TLength = std::int32_t;

  static constexpr TLength kMaxLength = INT32_MAX;

  // An image that holds at most `largest` bytes (kMaxLength but in tests,
  // which meet the largest length without 2 GiB of memory).
  explicit TBinaryCollection(TLength largest = kMaxLength)
      : FLargest(largest) {}
  ~TBinaryCollection();

  TBinaryCollection(const TBinaryCollection&) = delete;
  TBinaryCollection& operator=(const TBinaryCollection&) = delete;

  TLength Length() const { return FLength; }

  // How many more bytes the image can hold at most.
  std::size_t RoomLeft() const {
    return static_cast<std::size_t>(FLargest - FLength);
  }
  bool IsEmpty() const { return FLength == 0; }
  // Bytes the image can take without growing.
  std::size_t Spare() const {
    return static_cast<std::size_t>(FCapacity - FLength);
  }
  const std::uint8_t* Data() const { return FData; }
  std::uint8_t operator[](TLength index) const { return FData[index]; }

  // Makes room for `capacity` bytes in all, if the memory can be had; a
  // hint that spares growing step by step, never a failure. Untouched room
  // costs address space only.
  void Reserve(std::uint64_t capacity);

  // Empties the image; the memory is kept for reuse.
  void Clear() { FLength = 0; }

  // Room for `count` more bytes behind the last one, for a writer that fills
  // them in place; they belong to the image once Commit is called.
  std::uint8_t* Room(std::size_t count) {
    if (count > static_cast<std::size_t>(FCapacity - FLength)) Grow(count);
    return FData + FLength;
  }
  void Commit(std::size_t count) { FLength += static_cast<TLength>(count); }

  // Appends `count` bytes behind the ones already there.
  void Append(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    if (count > static_cast<std::size_t>(FCapacity - FLength)) Grow(count);
    std::memcpy(FData + FLength, bytes, count);
    FLength += static_cast<TLength>(count);
  }

 private:
  void Grow(std::size_t count);

  TLength FLargest;
  std::uint8_t* FData = nullptr;
  TLength FLength = 0;
  TLength FCapacity = 0;
};
