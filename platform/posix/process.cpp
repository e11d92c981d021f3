// The end of the process on a POSIX system.
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace platform {

// _exit: no handler of the C library's exit runs, and no stream of it is
// flushed (the program's output is never buffered there).
void exit_process(int status) { _exit(status); }

void sleep_forever() {
  posix::note_sleeping_forever();
  for (;;) pause();
}

}  // namespace platform
