// The contract test's setup on a POSIX system: the files on disk
// (disk_files.cpp), a pipe, a pseudo-terminal, standard output moved with
// dup2, and signals sent to the process itself, handled on a thread.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "../system_setup.h"

namespace test {

std::optional<PipeEnds> open_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return PipeEnds{fds[0], fds[1]};
}

std::optional<TerminalEnds> open_terminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::nullopt;
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const int terminal = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (terminal < 0) {
    close(master);
    return std::nullopt;
  }
  return TerminalEnds{terminal, master};
}

bool has_console() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::optional<platform::Handle> replace_standard_output(platform::Handle handle) {
  const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  dup2(static_cast<int>(handle), STDOUT_FILENO);
  return saved;
}

void restore_standard_output(platform::Handle saved) {
  dup2(static_cast<int>(saved), STDOUT_FILENO);
  close(static_cast<int>(saved));
}

std::vector<SystemEvent> system_events() {
  return {
      {"SIGINT", [] { kill(getpid(), SIGINT); }, platform::ConsoleEvent::interrupt},
      {"SIGQUIT", [] { kill(getpid(), SIGQUIT); }, platform::ConsoleEvent::break_key},
      {"SIGHUP", [] { kill(getpid(), SIGHUP); }, platform::ConsoleEvent::close},
      {"SIGTERM", [] { kill(getpid(), SIGTERM); }, platform::ConsoleEvent::shut_down},
  };
}

EventDelivery event_delivery() { return EventDelivery::own_thread; }

bool interrupt_is_a_signal() { return true; }

}  // namespace test
