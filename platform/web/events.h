// Internal to the web implementation: the console events. The page has one
// thread, so an event the host has seen is handed to the handler at the next
// read, write or record of the program; a long run of writes lets the page
// run now and then, so that a key can be seen at all.
#pragma once

namespace platform::web {

// Hands every pending console event to the handler (which ends the run for
// the console's own events).
void deliver_console_events();

// Called at every write: now and then the page runs, and events come in.
void note_write();

}  // namespace platform::web
