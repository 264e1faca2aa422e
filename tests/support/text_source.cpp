/*
 * Serves the text from its front, shortening the view with each read; once it is used up, reads
 * return 0.
 */
#include "tests/support/text_source.h"

#include <algorithm>
#include <cstring>

#include "runtime/failures.h"

TTextSource::TTextSource(std::string_view text, std::size_t piece,
                         std::size_t failing_read)
    : FText(text), FPiece(piece), FFailingRead(failing_read) {}

std::size_t TTextSource::Read(char* buffer, std::size_t size) {
  if (++FReads == FFailingRead) RaiseIoFailure(kReadFault, nullptr);
  // With 10 characters left, a piece of 4 and a buffer of 8, this read serves 4.
  const std::size_t n = std::min({size, FPiece, FText.size()});
  std::memcpy(buffer, FText.data(), n);
  FText.remove_prefix(n);
  return n;
}
