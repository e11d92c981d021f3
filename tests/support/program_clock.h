// A clock for the limits of the tests' waits on a program. It runs as the
// wall clock does, except while the system keeps the program from running: on
// a loaded machine a thread of the program may be ready to run and yet stay
// off every processor for seconds (a new process, or a thread that a signal
// has just woken), and a limit that counted that time would blame the program
// for the machine. A program that is slow, stuck or asleep is still timed.
//
// The program: a process and what it starts (a session leader, the program
// below it, a shell's jobs), found afresh at each look.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>

namespace test {

class ProgramClock {
 public:
  // The clock of process `leader` and its descendants; with no process (-1),
  // the wall clock.
  explicit ProgramClock(pid_t leader);

  // The time counted since the clock was made. A call looks at the
  // program's threads (at most every 20 ms): the time since the last look
  // is left out when a thread was ready to run at both looks and ran not at
  // all in between.
  std::chrono::nanoseconds elapsed();

 private:
  struct Thread {
    bool ready = false;        // running or waiting for a processor
    std::uint64_t ran_ns = 0;  // time on a processor so far
  };
  std::map<pid_t, Thread> look() const;

  pid_t leader_;
  std::chrono::steady_clock::time_point last_look_;
  std::map<pid_t, Thread> threads_;
  std::chrono::nanoseconds counted_{0};
};

}  // namespace test
