// The key wait at the end of a run: the test for a key press waiting at the
// console, and the wait for one. The console is the process's own (not its
// standard input, which may be redirected); the key that ends the wait is
// left unread for whatever reads the console next. Nothing here fails.
#pragma once

#include "platform/platform.h"

namespace io {

// True when a key press is waiting; never waits, never reads.
inline bool key_pending() { return platform::key_pending(); }

// Returns once a key press is waiting; at once when the process has no
// console. It sleeps meanwhile instead of polling.
inline void wait_for_key() { platform::wait_for_key(); }

}  // namespace io
