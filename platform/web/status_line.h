// Internal to the web implementation: what the streams tell the status line
// of the console's traffic.
#pragma once

#include <string_view>

namespace platform::web {

// A read of standard input got `got`; `typed_ahead`: it was typed before the
// read began (its echo came before the prompt).
void note_console_read(bool typed_ahead, std::string_view got);
// Something was written to the console.
void note_console_output();

}  // namespace platform::web
