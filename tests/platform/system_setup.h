// What the platform contract test needs of the system beyond the platform
// interface: making a pipe or a terminal, putting standard output elsewhere,
// and sending the system's own console events. One implementation per system
// (posix/, windows/), each a few lines; the contract test itself includes no
// header of a system.
#pragma once

#include <optional>
#include <vector>

#include "platform/platform.h"

namespace test {

struct PipeEnds {
  platform::Handle read_end = platform::no_handle;
  platform::Handle write_end = platform::no_handle;
};
// A new pipe; none where the system has no pipes.
std::optional<PipeEnds> open_pipe();

// A terminal of the test's own (never the process's controlling one), with
// the other side that keeps it alive: closing `other_side` makes the terminal
// go away, as a terminal window that is closed. None where the system cannot
// give a test one.
struct TerminalEnds {
  platform::Handle terminal = platform::no_handle;
  platform::Handle other_side = platform::no_handle;
};
std::optional<TerminalEnds> open_terminal();

// Whether the process has a console of its own (then the key wait waits).
bool has_console();

// Makes `handle` the process's standard output; returns what gives the one
// it replaced back, through restore_standard_output.
platform::Handle replace_standard_output(platform::Handle handle);
void restore_standard_output(platform::Handle saved);

// One of the system's events, sent as the system sends it, and the console
// event that the handler then receives (none: it never reaches the handler).
struct SystemEvent {
  const char* name;
  void (*send)();
  std::optional<platform::ConsoleEvent> received;
};
std::vector<SystemEvent> system_events();

}  // namespace test
