// The process's standard output, as the two text streams that write to it.
#pragma once

#include "runtime/text_output.h"

// Standard output: renderers, usage text, error line and exception reports.
TTextOutput& StdOut();

// The same handle through a buffer of its own, for the last-resort reports.
TTextOutput& ReportOut();

// Opens both streams, so that no report needs memory later on. StdOut and
// ReportOut open them when they are not open yet.
void OpenStandardStreams();

// Whether both streams are open; until then a report is written straight to
// the handle.
bool StandardStreamsOpen();

// Pushes out what both streams still hold, standard output first; failures
// are not reported, since nothing is left to report them on.
void FlushStandardStreams();
