// Start-up in a process of its own (each case runs in a death-test child, so
// that start-up really is the first call there): the floating-point control
// state, subnormal arithmetic, the blocked console signals, idempotence.
#include <gtest/gtest.h>
#include <signal.h>
#include <xmmintrin.h>

#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "rt/startup.h"

namespace {

unsigned short x87_control_word() {
  unsigned short word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

void load_x87_control_word(unsigned short word) { asm volatile("fldcw %0" : : "m"(word)); }

class StartRun : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartRun, LoadsTheControlStateWhateverItWasBefore) {
  EXPECT_EXIT(
      {
        // Flush-to-zero, denormals-are-zero, round toward zero, an unmasked
        // exception; x87 at 64-bit precision rounding up.
        _mm_setcsr(0x8000 | 0x0040 | 0x6000 | 0x1F00);
        load_x87_control_word(0x0B7F);
        rt::start_run();
        std::exit(_mm_getcsr() == 0x1F80 && x87_control_word() == 0x027F ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Exit status 0 when subnormals are produced and consumed as such. The
// results are compared by their bits: with denormals-are-zero in force a
// comparison would take every subnormal for zero.
[[noreturn]] void check_subnormal_arithmetic() {
  _mm_setcsr(0x8000 | 0x0040 | 0x1F80);  // flush-to-zero and denormals-are-zero on
  rt::start_run();
  volatile float zero = 0.0f, tiny = std::ldexp(1.0f, -149), half = 0.5f, four = 4.0f;
  volatile double dtiny = std::ldexp(1.0, -1074), three = 3.0;
  bool kept = std::bit_cast<std::uint32_t>(zero + tiny) == 1u;  // a subnormal result is delivered
  kept = kept && std::bit_cast<std::uint32_t>(tiny * half) == 0u;  // 2^-150 ties to even: +0
  kept = kept && std::bit_cast<std::uint32_t>(tiny * four) == 4u;  // a subnormal operand keeps its value
  kept = kept && std::bit_cast<std::uint64_t>(dtiny * three) == 3u;
  std::exit(kept ? 0 : 1);
}

TEST_F(StartRun, KeepsSubnormalsAndRoundsTiesToEven) {
  EXPECT_EXIT(check_subnormal_arithmetic(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartRun, SecondCallDoesNothing) {
  EXPECT_EXIT(
      {
        rt::start_run();
        _mm_setcsr(0x1F80 | 0x2000);  // round down, set after start-up
        rt::start_run();
        std::exit(_mm_getcsr() == (0x1F80 | 0x2000) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The signals the signal thread takes are blocked in every other thread, so
// that none interrupts a statement; SIGXFSZ never kills; a SIGTERM or SIGTSTP
// that the process inherits ignored stays ignored, and is not taken.
[[noreturn]] void check_signal_set_up(bool term_and_stop_ignored_before) {
  if (term_and_stop_ignored_before) {
    signal(SIGTERM, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
  }
  rt::start_run();
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  bool ok = true;
  for (const int s : {SIGINT, SIGQUIT, SIGHUP, SIGCONT}) ok = ok && sigismember(&blocked, s) == 1;
  for (const int s : {SIGTERM, SIGTSTP}) ok = ok && (sigismember(&blocked, s) == 1) != term_and_stop_ignored_before;
  struct sigaction action {};
  sigaction(SIGXFSZ, nullptr, &action);
  ok = ok && action.sa_handler == SIG_IGN;
  sigaction(SIGTERM, nullptr, &action);
  ok = ok && (action.sa_handler == SIG_IGN) == term_and_stop_ignored_before;
  std::exit(ok ? 0 : 1);
}

TEST_F(StartRun, BlocksTheSignalsItTakesAndIgnoresTheFileSizeSignal) {
  EXPECT_EXIT(check_signal_set_up(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(check_signal_set_up(true), ::testing::ExitedWithCode(0), "");
}

// A console signal sent to the process is taken by the event thread: the
// report of error 200 with a traceback, and the event number as exit status.
TEST_F(StartRun, ConsoleSignalsEndTheRunWithTheirEvent) {
  const struct {
    int signal;
    const char* word;
    int status;
  } cases[] = {{SIGINT, "control-C", 0}, {SIGQUIT, "control-BREAK", 1}, {SIGHUP, "window-CLOSE", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EXIT(
        {
          rt::start_run();
          kill(getpid(), c.signal);
          for (;;) pause();
        },
        ::testing::ExitedWithCode(c.status),
        std::string("^velmar: error \\(200\\): program aborting due to ") + c.word +
            " event\r\r?\nImage +PC +Routine +Line +Source");
  }
}

TEST_F(StartRun, FinishRunReturnsZero) {
  EXPECT_EXIT({ rt::start_run(); std::exit(rt::finish_run()); }, ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
