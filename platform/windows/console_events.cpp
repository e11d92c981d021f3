// Console events on Windows: SetConsoleCtrlHandler. Ctrl-C is event 0,
// Ctrl-Break event 1, the console going away (its window closed) event 2;
// the system calls the routine on a thread of its own. Log-off and shut-down
// are passed on.
#include <windows.h>

#include <csignal>

#include "platform/platform.h"

namespace platform {

namespace {

ConsoleEventHandler event_handler = nullptr;

BOOL WINAPI take_event(DWORD type) {
  int event = -1;
  switch (type) {
    case CTRL_C_EVENT:
      event = 0;
      break;
    case CTRL_BREAK_EVENT:
      event = 1;
      break;
    case CTRL_CLOSE_EVENT:
      event = 2;
      break;
    default:
      return FALSE;
  }
  return event_handler != nullptr && event_handler(event) ? TRUE : FALSE;
}

}  // namespace

// A failure to install leaves the system's default handling.
void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  SetConsoleCtrlHandler(take_event, TRUE);
}

// The C runtime's disposition of SIGINT (event 0) or SIGBREAK (event 1). The
// runtime has no query of its own: the disposition is read by setting the
// default and putting the one found back at once. The default action and
// "ignore" both leave the event to the runtime.
bool event_has_own_handler(int event) {
  if (event != 0 && event != 1) return false;
  const int signal_number = event == 0 ? SIGINT : SIGBREAK;
  const auto current = std::signal(signal_number, SIG_DFL);
  if (current == SIG_ERR) return false;
  std::signal(signal_number, current);
  return current != SIG_DFL && current != SIG_IGN;
}

}  // namespace platform
