// Key wait: the test for a key press waiting on the terminal, and the wait
// for one at the end of a run.
//
// The terminal is the process's own terminal (/dev/tty), not its standard
// input, so a redirected standard input changes nothing here. A key is seen
// without being read: the key that ends the wait stays pending for whatever
// reads the terminal next. Nothing here reports a failure.
#pragma once

namespace io {

// True when at least one key press is waiting on the terminal. Never waits,
// never reads. In the terminal's own line mode only finished lines count; the
// wait below switches that mode off while it waits.
bool key_pending();

// Returns once a key press is pending on the terminal, at once when the
// process has no terminal or the terminal goes away. While it waits, the
// terminal is in non-canonical, non-echo mode and the process sleeps in the
// terminal (no busy loop); the terminal's own settings are back on return.
void wait_for_key();

// Gives the terminal back the settings the wait found, if the wait changed
// them; nothing otherwise. Called at every end of the run, from any thread;
// after it, no later wait changes the terminal's settings again.
void restore_terminal();

}  // namespace io
