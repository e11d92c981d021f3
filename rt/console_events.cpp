#include "rt/console_events.h"

#include <string_view>

#include "platform/platform.h"
#include "rt/diagnostics.h"
#include "rt/messages.h"

namespace rt {

bool console_event_handler(int event) {
  static constexpr std::string_view words[] = {"control-C", "control-BREAK", "window-CLOSE"};
  if (event < 0 || event > 2) return false;
  if (event != 2 && platform::event_has_own_handler(event)) return false;
  issue_diagnostic(console_event, {words[event]});
  end_run(event);
}

}  // namespace rt
