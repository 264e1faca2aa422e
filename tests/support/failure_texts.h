// What tests of the system mappings check about a failure number.
#pragma once

#include <cstdint>
#include <string>

// The message that the failure of a file operation with `number` shows.
std::string MessageOfIoFailure(std::uint16_t number);

// Expects that `number`, returned by a mapping of system codes, reads as a
// failure of its own: an EInOutError with its text, or one of the device
// failures that read as the fallback by design.
void ExpectOwnText(std::uint16_t number);
