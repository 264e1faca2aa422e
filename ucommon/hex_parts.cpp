/*
 * Decodes two parts of one text at the same time, this thread taking the first and a helper the
 * second, each into its own stretch of the image's room. Nothing is committed to the image until
 * the helper has been joined, so the threads share only `abandoned`.
 */
#include "ucommon/hex_parts.h"

#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "ucommon/line_scanner.h"

bool LoadTwoParts(THexSource& first, THexSource& second,
                  std::size_t first_room, std::size_t second_room,
                  std::atomic<bool>& abandoned, TBinaryCollection& image) {
  // Made before the thread starts, so a failed allocation can still return false with nothing
  // read.
  std::optional<TLineScanner> first_lines, second_lines;
  try {
    first_lines.emplace(first);
    second_lines.emplace(second);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::uint8_t* const room = image.Room(0);
  TBinaryCollection first_bytes(room, first_room);
  TBinaryCollection second_bytes(room + first_room, second_room);

  std::exception_ptr second_failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        AppendRecords(*second_lines, second_bytes);
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept for the
        // caller's thread.
        second_failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }

  bool stopped_at_ctrl_z;
  try {
    stopped_at_ctrl_z = AppendRecords(*first_lines, first_bytes);
  } catch (...) {
    // Set before the join, so that the helper's source can end early and shorten the wait.
    abandoned = true;
    helper.join();
    image.Commit(static_cast<std::size_t>(first_bytes.Length()));
    throw;
  }
  if (stopped_at_ctrl_z) abandoned = true;
  helper.join();
  image.Commit(static_cast<std::size_t>(first_bytes.Length()));
  if (stopped_at_ctrl_z) return true;
  image.TakeFromRoom(first_room,
                     static_cast<std::size_t>(second_bytes.Length()));
  // Raised only after the move, so the image keeps the records ahead of the fault.
  if (second_failure) std::rethrow_exception(second_failure);
  return true;
}
