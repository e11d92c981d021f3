// The key test and the key wait on a POSIX system: the process's terminal
// (/dev/tty), watched with poll and FIONREAD, never read.
//
// The wait puts the terminal in a non-canonical, non-echo mode so that one
// key press is seen at once. The settings it found come back when the wait
// ends, at every end of the run, and whenever job control stops the process
// (Ctrl-Z); once the process runs in the foreground again, the wait's mode
// comes back. A terminal that hangs up during the wait is the close event.
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/posix/terminal.h"

namespace platform {

namespace {

// The terminal, opened on first use and kept for the rest of the run; -1 when
// the process has none.
int terminal() {
  static const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return fd;
}

// The settings the wait found and the wait's own; whether the wait is on
// (`waiting`) and whether its mode is in force now (`wait_mode_on`).
// `stopping` holds from the moment job control stops the process until it
// runs again: the terminal is the shell's meanwhile. `run_ending` keeps a
// wait that starts late, or a resumed process, from switching the mode after
// the end of the run has given the terminal back.
std::mutex settings_lock;
termios found_settings{};
termios wait_settings{};
bool waiting = false;
bool wait_mode_on = false;
bool stopping = false;
bool run_ending = false;

bool bytes_pending(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

// Whether the process is the terminal's foreground: only then may it change
// the settings (from the background, the change would stop it).
bool in_foreground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// Caller holds settings_lock. Whether the terminal's keys are the wait's:
// not while the process stops or runs in the background (they are typed for
// the shell, or for the job in the foreground).
bool keys_are_ours(int fd) { return !stopping && in_foreground(fd); }

// Caller holds settings_lock. TCSANOW keeps what was typed already.
void apply_wait_mode(int fd) {
  if (!waiting || wait_mode_on || run_ending || !keys_are_ours(fd)) return;
  wait_mode_on = ::tcsetattr(fd, TCSANOW, &wait_settings) == 0;
}

// Caller holds settings_lock. Back to line mode: what was typed is kept and
// handed on as it stands.
void give_settings_back(int fd) {
  if (!wait_mode_on) return;
  wait_mode_on = false;
  ::tcsetattr(fd, TCSANOW, &found_settings);
}

// Non-canonical and non-echo, so that every key press is readable (and so
// seen) at once without appearing on the screen; signals keep working, so an
// interrupt key still ends the run and Ctrl-Z still stops it.
bool enter_wait(int fd) {
  std::lock_guard guard(settings_lock);
  if (run_ending) return false;
  if (::tcgetattr(fd, &found_settings) != 0) return false;
  wait_settings = found_settings;
  wait_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  wait_settings.c_cc[VMIN] = 1;
  wait_settings.c_cc[VTIME] = 0;
  waiting = true;
  apply_wait_mode(fd);
  return true;
}

void leave_wait(bool for_good) {
  std::lock_guard guard(settings_lock);
  if (for_good) run_ending = true;
  waiting = false;
  give_settings_back(terminal());
}

}  // namespace

bool key_pending() {
  const int fd = terminal();
  return fd >= 0 && bytes_pending(fd);
}

void wait_for_key() {
  const int fd = terminal();
  if (fd < 0 || !enter_wait(fd)) return;
  // Sleep in the terminal until a key is there. The wait's mode is looked
  // at again now and then (a few times a second, no busy loop): a stop by
  // job control may have given the settings back while this thread slept,
  // and a shell's fg does not always tell the process that it has the
  // terminal back. While the keys are not ours, only a hang-up is watched.
  bool hung_up = false;
  for (;;) {
    bool ours = false;
    {
      std::lock_guard guard(settings_lock);
      apply_wait_mode(fd);
      ours = keys_are_ours(fd);
    }
    if (ours && bytes_pending(fd)) break;  // a key
    pollfd watch{fd, static_cast<short>(ours ? POLLIN : 0), 0};
    const int ready = ::poll(&watch, 1, 200);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready > 0 && ((watch.revents & POLLHUP) != 0 || posix::terminal_hung_up(fd))) {
      hung_up = true;
      break;
    }
    if (ready > 0 && (watch.revents & POLLIN) != 0) {
      // Input is looked at again above: it may be a key, or bytes that the
      // shell read first while this process was stopping. Only the end of
      // input of a terminal left in line mode (the wait's mode could not be
      // set) is no key and never goes away.
      std::lock_guard guard(settings_lock);
      if (bytes_pending(fd) || wait_mode_on || !keys_are_ours(fd)) continue;
    }
    // An error of the terminal, or that end of input: no key can come any more.
    break;
  }
  leave_wait(false);
  // No key can come from a terminal that has gone: it is the close event.
  if (hung_up) posix::yield_to_close_event();
}

void restore_terminal() { leave_wait(true); }

namespace posix {

bool terminal_hung_up(int fd) {
  termios settings{};
  return ::tcgetattr(fd, &settings) != 0 && errno == EIO;
}

void suspend_wait_mode() {
  std::lock_guard guard(settings_lock);
  stopping = true;
  give_settings_back(terminal());
}

void resume_wait_mode() {
  std::lock_guard guard(settings_lock);
  stopping = false;
  apply_wait_mode(terminal());
}

}  // namespace posix

}  // namespace platform
