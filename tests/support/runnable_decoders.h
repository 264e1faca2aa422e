// The run decoders this processor runs, best first (the plain loop among
// them): what the tests, the fuzzer and the benchmarks hold to the plain
// loop or time, each in turn.
#pragma once

#include <vector>

#include "ucommon/run_decoders.h"

std::vector<TRunDecoder> RunnableDecoders();
