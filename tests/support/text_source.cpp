/*
 * Serves the text front to back by shrinking a view of it; once used up, pieces are empty.
 */
#include "tests/support/text_source.h"

#include "runtime/failures.h"

TTextSource::TTextSource(std::string_view text, std::size_t piece,
                         std::size_t failing_read)
    : FText(text), FPiece(piece), FFailingRead(failing_read) {}

std::string_view TTextSource::Next() {
  // Counted before the comparison, so the first read is 1 and 0 matches none.
  if (++FReads == FFailingRead) RaiseIoFailure(kReadFault, nullptr);
  const std::string_view piece = FText.substr(0, FPiece);
  FText.remove_prefix(piece.size());
  return piece;
}
