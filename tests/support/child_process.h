// Runs a piece of the runtime in a forked child whose standard output and
// standard error go to pipes, so that statements which end the process can be
// checked for their exact bytes and exit status.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/program_clock.h"

namespace test {

struct ChildRun {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when ended by a signal
  bool timed_out = false;  // still running after the limit: it was killed
};

// Runs `body` in a forked child; a child still running after `limit` is
// killed. The limit is on the child's clock (ProgramClock): a machine that
// keeps it off the processors does not make it seem slow.
inline ChildRun run_in_child(const std::function<void()>& body,
                             std::chrono::milliseconds limit = std::chrono::minutes(5)) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = start_process({}, [&] {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    body();
    _exit(0);
  });
  close(out[1]);
  close(err[1]);
  ProgramClock clock(pid);
  const auto within_limit = [&] { return clock.elapsed() < limit; };
  ChildRun run;
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  // The streams are read until the child closes them (its end), the clock
  // looked at every few milliseconds meanwhile.
  while (open_streams > 0 && within_limit()) {
    if (poll(streams, 2, 10) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  while (!has_ended(pid) && within_limit()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const Ended ended = wait_process(pid, std::chrono::milliseconds(0));
  run.timed_out = ended.timed_out;
  run.exit_status = exit_status(ended.status);
  return run;
}

}  // namespace test
