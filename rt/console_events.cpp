#include "rt/console_events.h"

#include <string_view>

#include "platform/platform.h"
#include "rt/diagnostics.h"
#include "rt/messages.h"

namespace rt {

namespace {

constexpr int log_off_event = 5;
constexpr int shut_down_event = 6;

}  // namespace

bool console_event_handler(int event) {
  static constexpr std::string_view words[] = {"control-C", "control-BREAK", "window-CLOSE"};
  if (event == log_off_event || event == shut_down_event) {
    // Not an event of the console: nothing is reported, but the units are
    // closed and the terminal given back before the system ends the process.
    take_end_of_run();
    close_all_units();
    return false;
  }
  if (event < 0 || event > 2) return false;
  if (event != 2 && platform::event_has_own_handler(event)) return false;
  take_end_of_run();
  issue_diagnostic(console_event, {words[event]});
  end_run(event);
}

}  // namespace rt
