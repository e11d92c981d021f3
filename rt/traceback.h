// The traceback block of a diagnostic: the active routines of the calling
// thread, innermost first, from a real walk of its stack.
#pragma once

#include <string>

namespace rt {

// Appends the block (header line and one row per frame, each ended by a line
// feed) to `report`. A request made while a block is being produced appends
// nothing.
void append_traceback(std::string& report);

}  // namespace rt
