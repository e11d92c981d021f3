// The tests' one way to start a process and to end it: the built programs, a
// shell, a piece of the runtime in a child of its own, the Windows program
// under wine; and the benchmarks' whole runs. Each caller sets the child up (its directory, its streams, a
// session, limits) in `setup`, which runs between the fork and the exec.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test {

// Forks; the child runs `setup`, then executes `argv` (argv[0] a path to the
// program; 127 is its exit status when that fails). With no `argv`, `setup`
// is the whole child and must end it itself. Throws when the fork fails.
pid_t start_process(const std::vector<std::string>& argv, const std::function<void()>& setup = {});

struct Ended {
  int status = 0;          // as waitpid gives it
  bool timed_out = false;  // still running at the limit: it was killed (SIGKILL in `status`)
  long peak_kib = 0;       // the largest resident memory it had (KiB), once collected
};

// Waits for `pid`; a process still running after `limit` is killed.
Ended wait_process(pid_t pid, std::chrono::milliseconds limit);
// Waits for `pid` however long it takes, without looking now and then: the
// end is seen at once (the benchmarks time processes from start to end).
Ended wait_process(pid_t pid);

// Whether `pid` has ended; it is left for wait_process to collect.
bool has_ended(pid_t pid);

// Kills `pid` at once and collects it.
void stop_process(pid_t pid);

// The exit status in a status that waitpid gives, -1 when a signal ended the process.
int exit_status(int status);

}  // namespace test
