// The status line in the page: the program chooses its text by the
// terminal's width; the host draws it below everything on the terminal, and
// takes it back before anything else reaches the terminal (output, an echo,
// a line typed during the table), so that it never stands in the way. The
// page has one program thread and no job control.
#include <string_view>

#include "platform/platform.h"
#include "platform/status_line.h"
#include "platform/web/host.h"

namespace platform {

namespace {

bool active = false;         // between a begin that allowed a line and its end
bool shown = false;          // a line is on the screen
bool over_for_good = false;  // the run is ending

void take_line_back() {
  if (!shown) return;
  shown = false;
  web::host_status_line({});
}

}  // namespace

bool begin_status_line() {
  take_line_back();
  active = !over_for_good && web::host_is_terminal(0) && web::host_is_terminal(1);
  return active;
}

void show_status_line(std::span<const std::string_view> choices) {
  if (!active) return;
  const std::string_view text = status_line::fitting_text(choices, web::host_columns());
  if (text.empty()) {
    take_line_back();
    return;
  }
  shown = true;
  web::host_status_line(text);
}

void end_status_line(bool for_good) {
  if (for_good) over_for_good = true;
  active = false;
  take_line_back();
}

}  // namespace platform
