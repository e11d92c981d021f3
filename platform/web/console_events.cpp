// Console events in the page: the host names each event it raises (the
// terminal's Ctrl-C is "interrupt"), and this table gives the name its
// number; a name outside the table is refused, and the host told. A page
// that goes away simply ends the run (nothing is left to report to).
#include <emscripten.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/web/events.h"
#include "platform/web/host.h"

namespace platform {

namespace {

// The events a host may raise, by the names the host uses: the one place
// where the page's names meet the events' numbers.
struct NamedEvent {
  std::string_view name;
  ConsoleEvent event;
};
constexpr NamedEvent named_events[] = {
    {"interrupt", ConsoleEvent::interrupt},
    {"break_key", ConsoleEvent::break_key},
    {"close", ConsoleEvent::close},
};

std::optional<ConsoleEvent> event_named(std::string_view name) {
  const auto found = std::find_if(std::begin(named_events), std::end(named_events),
                                  [&](const NamedEvent& named) { return named.name == name; });
  if (found == std::end(named_events)) return std::nullopt;
  return found->event;
}

ConsoleEventHandler event_handler = nullptr;
bool delivering = false;

// The host's messages are looked at about twenty times a second during a
// long run of writes: a Ctrl-C stops a table at once.
constexpr double yield_every_ms = 50;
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
  for (std::string name; host_take_event(name);) {
    const std::optional<ConsoleEvent> event = event_named(name);
    if (event) event_handler(*event);
    else host_refuse_event(name);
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
