// Console events in the page: the terminal's Ctrl-C is event 0, and a page
// that goes away simply ends the run (nothing is left to report to).
#include <emscripten.h>

#include "platform/platform.h"
#include "platform/web/events.h"
#include "platform/web/host.h"

namespace platform {

namespace {

ConsoleEventHandler event_handler = nullptr;
bool delivering = false;

// The page runs about ten times a second during a long run of writes.
constexpr double yield_every_ms = 100;
constexpr int writes_between_looks = 256;
int writes_until_look = writes_between_looks;
double last_yield_ms = 0;

}  // namespace

void start_console_events(ConsoleEventHandler handler) { event_handler = handler; }

// The page has no signals, so nothing of the program can have taken one.
bool event_has_own_handler(ConsoleEvent) { return false; }

namespace web {

void deliver_console_events() {
  if (delivering || event_handler == nullptr) return;
  delivering = true;
  for (int event = host_take_event(); event >= 0; event = host_take_event()) {
    event_handler(static_cast<ConsoleEvent>(event));
  }
  delivering = false;
}

void note_write() {
  if (--writes_until_look > 0) return;
  writes_until_look = writes_between_looks;
  const double now = emscripten_get_now();
  if (now - last_yield_ms < yield_every_ms) return;
  host_yield();
  last_yield_ms = emscripten_get_now();
  deliver_console_events();
}

}  // namespace web

}  // namespace platform
