// Every text form of the formats, for the code that goes over them all:
// the tests, the fuzz target and the benchmarks.
#pragma once

#include <vector>

#include "ucommon/output_format.h"

// Each form a format writes, once, screen forms first, in the rows' order.
// Made from the rows, so a new form is in it as soon as a row names it.
const std::vector<const TTextForm*>& TextForms();
