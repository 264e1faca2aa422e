// The texts written when a failure escapes the run step, and the last-resort
// reports for a failure that nothing handles.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>

class Exception;

// A code address as 8 upper-case hex digits: its offset into the program's
// image, or zeros when it is unknown.
std::string AddressText(const void* address);

// The same 8 digits, written into `digits` without the heap.
void AddressDigits(const void* address, char digits[8]);

// "exception at ", the raise address, ":", LF and the message, with a "."
// appended unless it ends in one, cut to 255 characters.
std::string FormatExceptionReport(const Exception& failure);

// The report for a failure object that is not an Exception:
// "exception at ", the address and ".".
std::string FormatForeignExceptionReport(const void* address);

// The unhandled-exception report: where it was raised, the class and the
// message, the raise address again, a line for each caller recorded at the
// raise, and an empty line; each line ends in CR LF.
std::string FormatUnhandledExceptionReport(std::exception_ptr failure);

// The run-time error report: "Runtime error N at $ADDRESS", the address
// again, a line for each of `callers`, and an empty line.
std::string FormatRunErrorReport(std::uint16_t number, const void* address,
                                 std::span<const void* const> callers = {});

// Writes the unhandled-exception report of `failure` on the report stream
// and ends the process with status 217. When that stream fails too, the
// report goes to standard error instead.
[[noreturn]] void ReportUnhandledException(std::exception_ptr failure);

// Writes the run-time error report of `number` at `address` on the report
// stream and ends the process with the number as its status. The callers
// are those of the routine that calls it, at most 9 on a console and 257
// otherwise. Needs no memory: it also reports an exhausted heap, and a
// failure before the streams are open.
[[noreturn]] void ReportRunError(std::uint16_t number, const void* address);
