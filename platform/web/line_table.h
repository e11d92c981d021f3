// Internal to the web implementation: the source levels of a code offset of
// the module, innermost first, for the program's own routines.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace platform::web {

void prepare_line_table();
// Valid until the next call.
std::span<const SourceLevel> source_levels(std::uint32_t offset);

}  // namespace platform::web
