// The status line in the page's terminal, drawn as on a POSIX terminal: from
// the start of the cursor's row with the cursor taken back there
// ("\r text ESC[J \r"), taken back by "\r ESC[J". The page has one thread and
// no job control; the cursor's column is known from the console's traffic
// (streams.cpp notes each read and write), and anything typed during the
// table ends the drawing, since its echo moved the cursor.
#include <string>

#include "platform/platform.h"
#include "platform/status_line.h"
#include "platform/web/host.h"
#include "platform/web/status_line.h"

namespace platform {

namespace {

bool cursor_at_line_start = false;  // an answer read after its prompt, echoed with its line end
bool active = false;                // between a begin that allowed a line and its end
bool shown = false;                 // a line is on the screen
bool over_for_good = false;         // the run is ending

void put(std::string_view bytes) { web::host_write(1, bytes.data(), bytes.size()); }

void take_line_back() {
  if (!shown) return;
  shown = false;
  put(status_line::taken_back_on_terminal);
}

}  // namespace

bool begin_status_line() {
  take_line_back();
  active = !over_for_good && cursor_at_line_start && web::host_is_terminal(0) && web::host_is_terminal(1);
  return active;
}

void show_status_line(std::span<const std::string_view> choices) {
  if (!active) return;
  if (web::host_typed_ahead()) {
    active = shown = false;
    return;
  }
  const std::string_view text = status_line::fitting_text(choices, web::host_columns());
  if (text.empty()) {
    take_line_back();
    return;
  }
  shown = true;
  put(status_line::drawn_on_terminal(text));
}

void end_status_line(bool for_good) {
  if (for_good) over_for_good = true;
  active = false;
  take_line_back();
}

namespace web {

void note_console_read(bool typed_ahead, std::string_view got) {
  cursor_at_line_start = !typed_ahead && !got.empty() && got.back() == '\n';
}

void note_console_output() { cursor_at_line_start = false; }

}  // namespace web

}  // namespace platform
