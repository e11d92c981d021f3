// The status line on a POSIX terminal. The line is drawn from the start of
// the cursor's row and the cursor goes back there ("\r text ESC[J \r"), so
// that it always stands at the line's first column, where the echo of a key
// typed meanwhile lands as it would with no line. It is taken back from
// where the cursor stands, around that echo (status_line.h), also after the
// window was narrowed and the terminal has wrapped it onto more rows, and
// whether or not the terminal rewraps old lines on a resize. Nothing else is
// below the cursor: the line comes after all output.
//
// The cursor's column is known from the console's own traffic: standard
// input's reads and the writes of the standard streams note what they did
// (streams.cpp). Whenever the line may not be drawn, it is taken back in the
// same update: a window too narrow, and a key typed during the table (after
// which it is not drawn again in that table, its echo having moved the
// cursor). Job control: the line is taken back before the process stops, and
// drawn again at the next update once the process runs in the foreground
// (console_events.cpp).
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal.h"
#include "platform/status_line.h"

namespace platform {

namespace {

// The console's traffic: whether the cursor is known to stand at the start of
// an empty line (an answer echoed with its line end, read after its prompt,
// and nothing written since).
std::atomic<bool> cursor_at_line_start{false};

std::atomic<bool> busy{false};  // the state below, under status_line::Guard
bool active = false;            // between a begin that allowed a line and its end
bool shown = false;             // a line is on the screen
int shown_length = 0;           // the characters of the line on the screen
bool stopped = false;           // job control is stopping the process
bool over_for_good = false;     // the run is ending

// The bytes reach the terminal or not: a failure shows nothing worth saying,
// but for a terminal that has hung up (returned true), which is the close
// event. The caller yields to it once it has let go of the guard.
bool put(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 && errno == EIO && posix::terminal_hung_up(STDOUT_FILENO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return false;
}

bool in_foreground() { return ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp(); }

// A terminal that can take a line back: one that names a kind other than
// "dumb".
bool capable_terminal() {
  const char* kind = std::getenv("TERM");
  return kind != nullptr && kind[0] != '\0' && std::strcmp(kind, "dumb") != 0;
}

// Whether typed lines are echoed as they are typed, each with its line end.
bool echoes_lines() {
  termios settings{};
  return ::tcgetattr(STDIN_FILENO, &settings) == 0 && (settings.c_lflag & ECHO) != 0 &&
         (settings.c_lflag & ICANON) != 0;
}

int columns() {
  winsize size{};
  return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Whether the interrupt or the break key has been pressed and its signal not
// yet taken: the terminal has echoed the key where the cursor stands (the
// line's first column), and a line drawn now would cover that echo before
// the signal's thread takes the line back.
bool key_signal_pending() {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGQUIT) == 1);
}

int bytes_waiting(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Whether text with no line end has been typed. In line mode the terminal
// counts only whole lines as waiting; out of it for a moment, it counts every
// byte typed. Back in line mode the bytes typed so far stand as the start of
// the next line read, as typed (they can no longer be erased, but the screen
// shows them, and the line read holds them).
bool text_typed() {
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0 || (settings.c_lflag & ICANON) == 0) return false;
  termios counting = settings;
  counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &counting) != 0) return false;
  const bool typed = bytes_waiting(STDIN_FILENO) > 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  return typed;
}

// Caller holds the guard. What was typed since the line was drawn: whole
// lines, and (`look_closer`) text with no line end.
status_line::Typed typed_since_drawn(bool look_closer) {
  status_line::Typed typed;
  typed.line_bytes = bytes_waiting(STDIN_FILENO);
  typed.partial = typed.line_bytes == 0 && look_closer && text_typed();
  return typed;
}

// Caller holds the guard. Returns true for a terminal that has hung up.
bool take_line_back(const status_line::Typed& typed) {
  if (!shown) return false;
  shown = false;
  // From the background the line is not there to take back: the process
  // draws only in the foreground, and leaves it only by stopping.
  if (!in_foreground()) return false;
  return put(status_line::taken_back_after(shown_length, columns(), typed));
}
bool take_line_back() { return take_line_back(typed_since_drawn(false)); }

}  // namespace

bool begin_status_line() {
  const bool allowed = ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDIN_FILENO) == 1 && capable_terminal() &&
                       cursor_at_line_start.load() && echoes_lines();
  status_line::Guard guard(busy);
  take_line_back();
  active = allowed && !over_for_good;
  return active;
}

void show_status_line(std::span<const std::string_view> choices) {
  bool hung_up = false;
  {
    status_line::Guard guard(busy);
    if (!active || stopped || key_signal_pending()) return;
    if (!in_foreground()) {
      shown = false;
      hung_up = posix::terminal_hung_up(STDOUT_FILENO);
    } else if (const status_line::Typed typed = typed_since_drawn(true); typed.any()) {
      // A key typed: its echo stands where the cursor stood, and has moved
      // it. The line goes around the echo, and is not drawn again.
      active = false;
      hung_up = take_line_back(typed);
    } else if (const std::string_view text = status_line::fitting_text(choices, columns()); text.empty()) {
      hung_up = take_line_back(typed);
    } else {
      shown = true;
      shown_length = static_cast<int>(text.size());
      hung_up = put(status_line::drawn_on_terminal(text));
    }
  }
  // A table learns here that its window has closed.
  if (hung_up) posix::yield_to_close_event();
}

void end_status_line(bool for_good) {
  status_line::Guard guard(busy);
  if (for_good) over_for_good = true;
  active = false;
  take_line_back();
}

namespace posix {

void note_console_read(bool line_was_waiting, std::string_view got) {
  cursor_at_line_start.store(!line_was_waiting && !got.empty() && got.back() == '\n');
}

void note_console_output() {
  if (cursor_at_line_start.load(std::memory_order_relaxed)) cursor_at_line_start.store(false);
}

bool line_waiting(int fd) { return bytes_waiting(fd) > 0; }

void suspend_status_line() {
  status_line::Guard guard(busy);
  stopped = true;
  take_line_back();
}

void resume_status_line() {
  status_line::Guard guard(busy);
  stopped = false;
}

}  // namespace posix

}  // namespace platform
