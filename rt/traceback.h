// The traceback block of a diagnostic: the active routines of the calling
// thread, innermost first, from a real walk of its stack.
//
// The block is a header line, then one row per frame: the module's file name,
// the program counter, and for the program's own routines (whose sources the
// build names) the routine, the line and the source file from the debug
// information; "Unknown" in those three columns for every other frame.
// A walk that loses the trail before the outermost frame ends the block with
// an empty line and "Stack trace terminated abnormally.".
#pragma once

#include <string>

namespace rt {

// Appends the block (header line and one row per frame, each ended by a line
// feed) to `report`. A request made while a block is being produced, or after
// the diagnostic context has been released, appends nothing. Rows that would
// take the report past 16384 bytes are not produced: the report is cut there.
void append_traceback(std::string& report);

// The diagnostic context that enables the block: created by start-up (or by
// the first request), released when the units are closed at the end of the run.
void create_diagnostic_context();
void release_diagnostic_context();

}  // namespace rt
