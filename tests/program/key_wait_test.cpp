// The key wait in a pseudo-terminal: it lasts until a key is pressed, sleeps
// meanwhile, leaves the key pending on the terminal and the terminal's
// settings as it found them.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "io/key_wait.h"
#include "support/child_process.h"
#include "support/paths.h"
#include "support/run_program.h"
#include "support/terminal_window.h"

namespace {

using namespace std::chrono_literals;

// What a run on a terminal of its own showed: how the process ended, the
// terminal's settings and input after it, what the screen got.
struct TerminalRun {
  bool ended_before_key = false;
  bool ended = false;
  int exit_status = -1;
  bool settings_kept = false;  // the terminal's settings after the run equal those before
  std::chrono::microseconds cpu_time{0};
  std::string pending;  // bytes the terminal still holds for its next reader
  std::string screen;   // what reached the terminal
};

// Runs `process` (it must not return) on a fresh terminal of its own, waits
// until `prompt` appears, leaves it `idle` for that long, presses `key` and
// collects what the run left behind once the process has ended. With
// `key_first` the key is typed at once, before the prompt.
TerminalRun run_in_terminal(const std::function<void()>& process, const std::string& prompt,
                            const std::string& key, bool key_first = false,
                            std::chrono::milliseconds idle = 300ms,
                            const std::vector<std::string>& program = {}) {
  test::TerminalWindow window(program, process);
  const termios before = window.initial_settings();
  TerminalRun run;
  if (key_first) window.type(key);
  EXPECT_TRUE(window.wait_for_screen(prompt)) << "no prompt; screen: " << window.screen();
  if (!key_first) {
    std::this_thread::sleep_for(idle);
    run.ended_before_key = window.has_ended();
    window.type(key);
  }
  const int status = window.wait_status();
  run.ended = status != -1;
  run.exit_status = run.ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.settings_kept = test::same_settings(before, window.settings());
  run.cpu_time = window.cpu_time();
  run.pending = window.pending_input();
  run.screen = window.screen();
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
  ASSERT_TRUE(run.ended) << run.screen;
  EXPECT_FALSE(run.ended_before_key);
  EXPECT_EQ(run.exit_status, 0) << "the key was not pending once the wait had ended";
  EXPECT_TRUE(run.settings_kept);
  EXPECT_EQ(run.pending, c.pending);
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
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(run.ended_before_key);
  // A busy loop would have used the whole 600 ms.
  EXPECT_LT(run.cpu_time, 150ms);
}

TEST(KeyWaitTypedAhead, KeyTypedBeforeTheWaitEndsItAtOnce) {
  // Typed while the terminal was still in line mode: switching the mode keeps it.
  const TerminalRun run = run_in_terminal(
      [] {
        std::this_thread::sleep_for(200ms);
        wait_alone();
      },
      "waiting", "q", true);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.pending, "q");
  EXPECT_TRUE(run.settings_kept);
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
      },
      "Apasa orice tasta", key, false, 1500ms, {test::program()});
}

TEST(KeyWaitOfTheProgram, RunEndsOnlyAfterAKeyAndLeavesItPending) {
  const TerminalRun run = run_program_in_terminal("x");
  ASSERT_TRUE(run.ended) << run.screen;
  EXPECT_FALSE(run.ended_before_key);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(run.settings_kept);
  EXPECT_EQ(run.pending, "x");
  // A busy wait would take the whole 1.5 s of processor; start-up, the dialog
  // and the end take a fraction of it, even under the sanitizers on a busy machine.
  EXPECT_LT(run.cpu_time, 750ms) << "the wait kept a processor busy";
}

TEST(KeyWaitOfTheProgram, InterruptKeyEndsTheRunWithTheTerminalGivenBack) {
  const TerminalRun run = run_program_in_terminal("\x03");
  ASSERT_TRUE(run.ended) << run.screen;
  EXPECT_FALSE(run.ended_before_key);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.screen.find("velmar: error (200): program aborting due to control-C event"),
            std::string::npos) << run.screen;
  EXPECT_TRUE(run.settings_kept);
}

TEST(KeyWaitWithoutTerminal, EndsAtOnce) {
  // No controlling terminal at all: nothing could ever end the wait.
  const test::ChildRun run = test::run_in_child(
      [] {
        setsid();
        io::wait_for_key();
        _exit(io::key_pending() ? 1 : 0);
      },
      5s);
  ASSERT_FALSE(run.timed_out) << "the wait did not end";
  EXPECT_EQ(run.exit_status, 0);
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
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(run.ended_before_key);
  EXPECT_TRUE(run.settings_kept);
}

}  // namespace
