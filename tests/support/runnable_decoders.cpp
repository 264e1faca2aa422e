/*
 * Asks the processor once for its instruction sets, then keeps the decoders those sets can run, in
 * their table's order.
 */
#include "tests/support/runnable_decoders.h"

#include "runtime/processor.h"

std::vector<TRunDecoder> RunnableDecoders() {
  const unsigned sets = processor::InstructionSets(processor::Ask());
  std::vector<TRunDecoder> runnable;
  for (const TRunDecoder& decoder : RunDecoders()) {
    if (RunsOn(decoder, sets)) runnable.push_back(decoder);
  }
  return runnable;
}
