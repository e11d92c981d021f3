// The key wait in a pseudo-terminal: it lasts until a key is pressed, sleeps
// meanwhile, leaves the key pending on the terminal and the terminal's
// settings as it found them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "io/key_wait.h"
#include "support/run_program.h"
#include "support/paths.h"

namespace {

using namespace std::chrono_literals;

// What the session leader on the terminal saw of the waiting process.
struct Report {
  int exit_status = -1;
  int settings_kept = 0;    // the terminal's settings after the run equal those before
  long cpu_microseconds = 0;
  int pending_count = 0;    // bytes the terminal still held for its next reader
  char pending[64] = {};
};

struct TerminalRun {
  bool ended_before_key = false;
  bool reported = false;
  Report report;
  std::string screen;  // what reached the terminal
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads the terminal's output into `screen` until `text` shows or `limit` passes.
bool read_until(int master, std::string& screen, const std::string& text,
                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (screen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Starts `waiting_process` (it must not return) with the terminal of a fresh
// pseudo-terminal session as its controlling terminal, waits until `prompt`
// appears, leaves it `idle` for that long, presses `key` and collects what the
// session leader sees after the process has ended. With `key_first` the key is
// typed at once, before the prompt.
TerminalRun run_in_terminal(const std::function<void()>& waiting_process, const std::string& prompt,
                            const std::string& key, bool key_first = false,
                            std::chrono::milliseconds idle = 300ms) {
  int report_pipe[2];
  if (pipe(report_pipe) != 0) throw std::runtime_error("pipe");
  int master = -1;
  const pid_t leader = forkpty(&master, nullptr, nullptr, nullptr);
  if (leader < 0) throw std::runtime_error("forkpty");
  if (leader == 0) {
    close(report_pipe[0]);
    signal(SIGINT, SIG_IGN);  // the interrupt key is meant for the waiting process only
    termios before{}, after{};
    tcgetattr(0, &before);
    const pid_t waiting = fork();
    if (waiting == 0) {
      waiting_process();
      _exit(125);
    }
    int status = 0;
    rusage usage{};
    wait4(waiting, &status, 0, &usage);
    Report r;
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    tcgetattr(0, &after);
    r.settings_kept = same_settings(before, after);
    r.cpu_microseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L +
                         usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    ioctl(0, FIONREAD, &r.pending_count);
    termios raw = after;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    const ssize_t n = read(0, r.pending, sizeof r.pending - 1);
    (void)n;
    if (write(report_pipe[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  close(report_pipe[1]);
  TerminalRun run;
  if (key_first && write(master, key.data(), key.size()) < 0) ADD_FAILURE() << "typing";
  EXPECT_TRUE(read_until(master, run.screen, prompt, 10s)) << "no prompt; screen: " << run.screen;
  if (!key_first) {
    std::this_thread::sleep_for(idle);
    pollfd p{report_pipe[0], POLLIN, 0};
    run.ended_before_key = poll(&p, 1, 0) > 0;
    if (write(master, key.data(), key.size()) < 0) ADD_FAILURE() << "typing";
  }
  pollfd p{report_pipe[0], POLLIN, 0};
  char bytes[sizeof(Report)];
  if (poll(&p, 1, 10000) > 0 && read(report_pipe[0], bytes, sizeof bytes) == sizeof bytes) {
    std::memcpy(&run.report, bytes, sizeof bytes);
    run.reported = true;
  }
  if (!run.reported) kill(leader, SIGKILL);
  read_until(master, run.screen, "\x01never", 100ms);  // collect the rest of the screen
  waitpid(leader, nullptr, 0);
  close(master);
  close(report_pipe[0]);
  return run;
}

// A process whose whole work is the wait; it says when the wait begins.
void wait_alone() {
  const char ready[] = "waiting";
  if (write(1, ready, sizeof ready - 1) < 0) _exit(2);
  io::wait_for_key();
  _exit(io::key_pending() ? 0 : 3);
}

struct KeyCase {
  const char* name;
  std::string typed;    // bytes the keyboard sends
  std::string pending;  // bytes the terminal then holds for its next reader
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyWait : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyWait, EndsOnTheKeyAndLeavesItPending) {
  const KeyCase& c = GetParam();
  const TerminalRun run = run_in_terminal(wait_alone, "waiting", c.typed);
  ASSERT_TRUE(run.reported) << run.screen;
  EXPECT_FALSE(run.ended_before_key);
  EXPECT_EQ(run.report.exit_status, 0) << "the key was not pending once the wait had ended";
  EXPECT_TRUE(run.report.settings_kept);
  EXPECT_EQ(std::string(run.report.pending), c.pending);
  const std::string after_prompt = run.screen.substr(run.screen.find("waiting") + 7);
  EXPECT_EQ(after_prompt, "") << "the key was echoed";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWait,
                         testing::Values(KeyCase{"letter", "x", "x"},
                                         KeyCase{"enter", "\r", "\n"},  // the terminal maps CR to LF
                                         KeyCase{"arrow_up", "\x1b[A", "\x1b[A"},
                                         KeyCase{"function_key_f5", "\x1b[15~", "\x1b[15~"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyWaitSleeps, UsesNoProcessorWhileWaiting) {
  const TerminalRun run = run_in_terminal(wait_alone, "waiting", "k", false, 600ms);
  ASSERT_TRUE(run.reported);
  EXPECT_FALSE(run.ended_before_key);
  // A busy loop would have used the whole 600 ms.
  EXPECT_LT(run.report.cpu_microseconds, 150000);
}

TEST(KeyWaitTypedAhead, KeyTypedBeforeTheWaitEndsItAtOnce) {
  // Typed while the terminal was still in line mode: switching the mode keeps it.
  const TerminalRun run = run_in_terminal(
      [] {
        std::this_thread::sleep_for(200ms);
        wait_alone();
      },
      "waiting", "q", true);
  ASSERT_TRUE(run.reported);
  EXPECT_EQ(run.report.exit_status, 0);
  EXPECT_EQ(std::string(run.report.pending), "q");
  EXPECT_TRUE(run.report.settings_kept);
}

// The whole program on a terminal, with its answers from a file: the wait
// still asks the terminal for its key.
TerminalRun run_program_in_terminal(const std::string& key) {
  test::TempDir dir;
  const std::string answers = (dir.path() / "answers").string();
  { std::ofstream(answers) << "4\nt\n1 1 1\nn\n"; }
  return run_in_terminal(
      [&] {
        const int in = open(answers.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        signal(SIGINT, SIG_DFL);
        execl(test::program(), test::program(), static_cast<char*>(nullptr));
      },
      "Apasa orice tasta", key, false, 500ms);
}

TEST(KeyWaitOfTheProgram, RunEndsOnlyAfterAKeyAndLeavesItPending) {
  const TerminalRun run = run_program_in_terminal("x");
  ASSERT_TRUE(run.reported) << run.screen;
  EXPECT_FALSE(run.ended_before_key);
  EXPECT_EQ(run.report.exit_status, 0);
  EXPECT_TRUE(run.report.settings_kept);
  EXPECT_EQ(std::string(run.report.pending), "x");
  EXPECT_LT(run.report.cpu_microseconds, 250000) << "the wait kept a processor busy";
}

TEST(KeyWaitOfTheProgram, InterruptKeyEndsTheRunWithTheTerminalGivenBack) {
  const TerminalRun run = run_program_in_terminal("\x03");
  ASSERT_TRUE(run.reported) << run.screen;
  EXPECT_FALSE(run.ended_before_key);
  EXPECT_EQ(run.report.exit_status, 0);
  EXPECT_NE(run.screen.find("velmar: error (200): program aborting due to control-C event"),
            std::string::npos) << run.screen;
  EXPECT_TRUE(run.report.settings_kept);
}

TEST(KeyWaitWithoutTerminal, EndsAtOnce) {
  // No controlling terminal at all: nothing could ever end the wait.
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    io::wait_for_key();
    _exit(io::key_pending() ? 1 : 0);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  if (done == 0) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  ASSERT_EQ(done, pid) << "the wait did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(KeyWaitRestore, EndOfRunGivesTheTerminalBackDuringTheWait) {
  // The end of the run (an interrupt, a stop) may come while the wait holds
  // the terminal in its own mode: restoring then must bring the settings back.
  const TerminalRun run = run_in_terminal(
      [] {
        std::thread ender([] {
          std::this_thread::sleep_for(300ms);
          platform::restore_terminal();
          _exit(0);
        });
        wait_alone();
      },
      "waiting", "z", false, 900ms);
  ASSERT_TRUE(run.reported);
  EXPECT_TRUE(run.ended_before_key);
  EXPECT_TRUE(run.report.settings_kept);
}

}  // namespace
