// Internal to the POSIX implementation: what the signal thread, the key wait
// and the standard streams share about the terminal.
#pragma once

#include <string_view>

namespace platform::posix {

// True when `fd` is a terminal that has hung up (its window closed, the
// connection dropped): the system then refuses even to describe it.
bool terminal_hung_up(int fd);

// The terminal has gone: hands the close event (event 2) to the console-event
// handler and gives it time to end the run. Returns only if the run is still
// alive after that (at once on the signal thread itself, or when the handler
// leaves the end to a thread that is ending the run already); the caller then
// fails as it would have.
void yield_to_close_event();

// Called by a thread that will sleep until the process ends: when it is the
// signal thread, its handler has left the end of the run to another thread.
void note_sleeping_forever();

// Job control (signal thread): as the process stops, the key wait's mode
// gives way to the settings the wait found, and the wait leaves the
// terminal's keys alone; once it runs again in the foreground, the wait's
// mode comes back.
void suspend_wait_mode();
void resume_wait_mode();

// The status line's knowledge of the cursor (streams.cpp): a read of standard
// input notes whether a line was waiting already as it began (FIONREAD: typed
// ahead, so echoed before the prompt the program has written since) and what
// it got; a write to standard output or standard error notes that the cursor
// has moved.
bool line_waiting(int fd);
void note_console_read(bool line_was_waiting, std::string_view got);
void note_console_output();

// The signal thread: the status line is taken back as the process stops, or
// as the interrupt or the break key comes, and may be drawn again once the
// process runs (or the key's event is over without ending the run).
void suspend_status_line();
void resume_status_line();

}  // namespace platform::posix
