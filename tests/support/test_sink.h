// The one text sink for tests, fuzzing and benchmarks: it takes what a
// stream delivers, keeping the bytes and the size of each delivery, and can
// refuse a chosen delivery, or every delivery past a number of bytes, with
// a chosen failure number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/text_output.h"

class TTestSink : public TTextSink {
 public:
  static constexpr std::size_t kUnlimited =
      std::numeric_limits<std::size_t>::max();

  // Takes every delivery and keeps its bytes.
  TTestSink() = default;

  // Refuses delivery number `delivery` (1 for the first).
  TTestSink& FailDelivery(std::size_t delivery);
  // Refuses every delivery that would take more than `room` bytes in all.
  TTestSink& FailPast(std::size_t room);
  // The failure number a refusal returns (Disk Full unless told).
  TTestSink& FailWith(std::uint16_t failure);
  // Counts the bytes, keeping none of them: for long outputs that nobody
  // reads back.
  TTestSink& KeepNoBytes();
  // Makes room for `size` bytes at once, so that taking them allocates
  // nothing (for tests that fail allocations).
  TTestSink& Expect(std::size_t size);

  std::uint16_t Deliver(const char* data, std::size_t size) override;

  // The bytes taken, in order.
  const std::string& Bytes() const { return FBytes; }
  // The size of each delivery taken.
  const std::vector<std::size_t>& Sizes() const { return FSizes; }
  // The bytes of each delivery taken.
  std::vector<std::string> Pieces() const;
  // How many deliveries came, refused ones included.
  std::size_t Deliveries() const { return FDeliveries; }
  // How many bytes were taken.
  std::size_t Taken() const { return FTaken; }

 private:
  std::size_t FFailingDelivery = 0;
  std::size_t FRoom = kUnlimited;
  std::uint16_t FFailure = 101;
  bool FKeepBytes = true;
  std::size_t FDeliveries = 0;
  std::size_t FTaken = 0;
  std::string FBytes;
  std::vector<std::size_t> FSizes;
};
