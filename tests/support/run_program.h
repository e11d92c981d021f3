// Runs the built program as a user would: in a directory of its own, with
// standard input from a file or a pipe, and collects its two output streams
// and its exit status; or starts it and leaves it running, for what the test
// does meanwhile (more input, a signal).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/temp_dir.h"

namespace test {

enum class InputKind { file, pipe };

struct Run {
  std::string out;   // bytes written to standard output
  std::string err;   // bytes written to standard error
  int exit_status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;        // the signal that ended it, 0 when it exited
};

struct RunOptions {
  std::filesystem::path directory{};        // working directory of the program (must exist)
  InputKind input_kind = InputKind::file;
  std::vector<std::string> arguments{};     // after the program name
  std::function<void()> in_child{};         // runs in the child just before exec (rlimits, uid, ...)
};

// Runs `program` (default: the built ulp) with `input` on its standard input.
Run run_program(const std::string& input, const RunOptions& options,
                const std::string& program = test::program());

// `program` started and left running, in a session of its own (no
// controlling terminal): its standard input a pipe that the test writes to
// when it likes, or a file holding `input`; its two output streams go to
// files.
class RunningProgram {
 public:
  explicit RunningProgram(const RunOptions& options, const std::string& input = {},
                          const std::string& program = test::program());
  ~RunningProgram();  // what still runs is killed
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Writes to the input pipe; false when the program no longer reads it.
  bool type(const std::string& text);
  void end_input();
  void send(int signal_number);
  pid_t pid() const { return pid_; }
  // Waits (at most ten seconds) until standard output holds `text`.
  bool wait_for_output(const std::string& text);
  // Waits (at most `limit`, on the program's clock) until the program has
  // ended, and leaves it to finish() to collect.
  bool ends_within(std::chrono::milliseconds limit);
  // Waits for the program to end (the input pipe stays open meanwhile) and
  // collects the run.
  Run finish();

 private:
  TempDir streams_;  // the captured streams and the input file live apart from the program's directory
  pid_t pid_ = -1;
  int input_ = -1;
};

// Waits (at most `limit`) until `done` holds, looking every few milliseconds.
// With a `program`, the limit is on its clock (ProgramClock): the time the
// machine keeps it off the processors is not counted.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                pid_t program = -1);


}  // namespace test
