/*
 * The setters return the sink so that they can be chained; Deliver takes or refuses each delivery
 * whole, and Pieces cuts the joined bytes apart again by the recorded sizes.
 */
#include "tests/support/test_sink.h"

TTestSink& TTestSink::FailDelivery(std::size_t delivery) {
  FFailingDelivery = delivery;
  return *this;
}

TTestSink& TTestSink::FailPast(std::size_t room) {
  FRoom = room;
  return *this;
}

TTestSink& TTestSink::FailWith(std::uint16_t failure) {
  FFailure = failure;
  return *this;
}

TTestSink& TTestSink::KeepNoBytes() {
  FKeepBytes = false;
  return *this;
}

TTestSink& TTestSink::Expect(std::size_t size) {
  FBytes.reserve(size + 64);
  FSizes.reserve(size / 4096 + 64);
  return *this;
}

std::uint16_t TTestSink::Deliver(const char* data, std::size_t size) {
  // Deliveries count from 1, so a chosen number of 0 refuses none. With room for 4 and 3 taken, 2
  // bytes are refused and 1 still fits.
  if (++FDeliveries == FFailingDelivery || size > FRoom - FTaken) {
    return FFailure;
  }
  FTaken += size;
  if (FKeepBytes) {
    FBytes.append(data, size);
    FSizes.push_back(size);
  }
  return 0;
}

std::vector<std::string> TTestSink::Pieces() const {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (std::size_t size : FSizes) {
    pieces.push_back(FBytes.substr(at, size));
    at += size;
  }
  return pieces;
}
