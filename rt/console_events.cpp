#include "rt/console_events.h"

#include <string_view>

#include "rt/diagnostics.h"
#include "rt/messages.h"

namespace rt {

namespace {

// The word of diagnostic 200 for the interrupt and break keys and the close.
std::string_view event_word(platform::ConsoleEvent event) {
  switch (event) {
    case platform::ConsoleEvent::interrupt:
      return "control-C";
    case platform::ConsoleEvent::break_key:
      return "control-BREAK";
    case platform::ConsoleEvent::close:
      return "window-CLOSE";
    default:
      return {};
  }
}

}  // namespace

bool console_event_handler(platform::ConsoleEvent event) {
  if (event == platform::ConsoleEvent::shut_down) {
    // Not an event of the console: nothing is reported, but the units are
    // closed and the terminal given back before the system ends the process.
    take_end_of_run();
    close_all_units();
    return false;
  }
  const std::string_view word = event_word(event);
  if (word.empty()) return false;
  if (event != platform::ConsoleEvent::close && platform::event_has_own_handler(event)) return false;
  take_end_of_run();
  issue_diagnostic(console_event, {word});
  end_run(static_cast<int>(event));
}

}  // namespace rt
