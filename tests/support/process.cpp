#include "support/process.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace test {

pid_t start_process(const std::vector<std::string>& argv, const std::function<void()>& setup) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  if (setup) setup();
  if (argv.empty()) _exit(125);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

namespace {

// Collects `pid` if it has ended (always, without WNOHANG): its pid then, 0
// while it runs, -1 on failure.
pid_t collect(pid_t pid, int options, Ended& ended) {
  rusage usage{};
  pid_t done;
  while ((done = wait4(pid, &ended.status, options, &usage)) < 0 && errno == EINTR) {
  }
  if (done == pid) ended.peak_kib = usage.ru_maxrss;
  return done;
}

}  // namespace

Ended wait_process(pid_t pid) {
  Ended ended;
  if (collect(pid, 0, ended) != pid) return {.status = -1};
  return ended;
}

Ended wait_process(pid_t pid, std::chrono::milliseconds limit) {
  Ended ended;
  for (const auto until = std::chrono::steady_clock::now() + limit;;) {
    const pid_t done = collect(pid, WNOHANG, ended);
    if (done == pid) return ended;
    if (done < 0) return {.status = -1};  // neither an exit nor a signal
    if (std::chrono::steady_clock::now() > until) {
      // The status says so too: killed, not an exit with whatever status.
      kill(pid, SIGKILL);
      waitpid(pid, &ended.status, 0);
      ended.timed_out = true;
      return ended;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool has_ended(pid_t pid) {
  siginfo_t ended{};
  return waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid;
}

void stop_process(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace test
