// The key test and the key wait on a POSIX system: the process's terminal
// (/dev/tty), watched with poll and FIONREAD, never read.
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform {

namespace {

// The terminal, opened on first use and kept for the rest of the run; -1 when
// the process has none.
int terminal() {
  static const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return fd;
}

// The settings the wait found, and whether the terminal is in the wait's mode
// now. `run_ending` keeps a wait that starts late from switching the mode
// after the end of the run has given the terminal back.
std::mutex settings_lock;
termios found_settings{};
bool wait_mode_on = false;
bool run_ending = false;

bool bytes_pending(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

// Non-canonical and non-echo, so that every key press is readable (and so
// seen) at once without appearing on the screen; signals keep working, so an
// interrupt key still ends the run. TCSANOW keeps what was typed already.
bool enter_wait_mode(int fd) {
  std::lock_guard guard(settings_lock);
  if (run_ending) return false;
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  found_settings = settings;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  wait_mode_on = true;
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    wait_mode_on = false;
    return false;
  }
  return true;
}

void leave_wait_mode(bool for_good) {
  std::lock_guard guard(settings_lock);
  if (for_good) run_ending = true;
  if (!wait_mode_on) return;
  wait_mode_on = false;
  // Back to line mode: what was typed is kept and handed on as it stands.
  ::tcsetattr(terminal(), TCSANOW, &found_settings);
}

}  // namespace

bool key_pending() {
  const int fd = terminal();
  return fd >= 0 && bytes_pending(fd);
}

void wait_for_key() {
  const int fd = terminal();
  if (fd < 0 || !enter_wait_mode(fd)) return;
  // Sleep in the terminal until input is there; a hang-up or an error of the
  // terminal ends the wait too, since no key can come any more.
  while (!bytes_pending(fd)) {
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watch.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) break;
  }
  leave_wait_mode(false);
}

void restore_terminal() { leave_wait_mode(true); }

}  // namespace platform
