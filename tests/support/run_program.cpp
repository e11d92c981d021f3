/*
 * Starts the built program with standard input from a file or a pipe, and standard output and
 * error going to files in a private temporary directory. Either run_program collects the whole
 * run, or a test drives a RunningProgram. The constructor forks through start_process and
 * redirects the streams in the child. type and end_input feed the pipe, and finish waits, closes
 * the input and reads back the captured files. Waits go through eventually, whose limit is counted
 * on a ProgramClock of the child.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/process.h"
#include "support/program_clock.h"

namespace test {

RunningProgram::RunningProgram(const RunOptions& options, const std::string& input, const std::string& program) {
  const auto in_path = streams_.path() / "stdin", out_path = streams_.path() / "stdout",
             err_path = streams_.path() / "stderr";
  // Stays {-1, -1} for file input, so the child has no write end to close and the parent takes no
  // pipe.
  int feed[2] = {-1, -1};
  if (options.input_kind == InputKind::pipe) {
    if (pipe(feed) != 0) throw std::runtime_error("pipe failed");
  } else {
    write_file(in_path, input);
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  pid_ = start_process(argv, [&] {
    // Runs in the child: a failed chdir or open exits with 126, so the program never runs in the
    // wrong directory or with streams left unredirected.
    if (chdir(options.directory.c_str()) != 0) _exit(126);
    const int in = options.input_kind == InputKind::pipe ? feed[0] : open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The child drops its copy of the write end; while it held one, the program would never see
    // end of file after end_input.
    if (feed[1] >= 0) close(feed[1]);
    setsid();  // no controlling terminal: the program sees only its redirected streams
    if (options.in_child) options.in_child();
  });
  if (options.input_kind == InputKind::pipe) {
    // The parent drops the read end, so once the program has ended nothing reads the pipe and a
    // write fails with an error instead of blocking.
    close(feed[0]);
    input_ = feed[1];
    signal(SIGPIPE, SIG_IGN);  // a program that stops reading makes a write fail, not the test end
  }
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) stop_process(pid_);
  end_input();
}

bool RunningProgram::type(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = input_ >= 0 ? write(input_, p, left) : -1;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void RunningProgram::end_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void RunningProgram::send(int signal_number) { kill(pid_, signal_number); }

bool RunningProgram::wait_for_output(const std::string& text) {
  return eventually([&] { return read_file(streams_.path() / "stdout").find(text) != std::string::npos; },
                    std::chrono::seconds(10), pid_);
}

bool RunningProgram::ends_within(std::chrono::milliseconds limit) {
  return eventually([&] { return has_ended(pid_); }, limit, pid_);
}

Run RunningProgram::finish() {
  // pid_ is cleared right after the wait, so the destructor does not stop a process already
  // collected; the pipe is closed only after the end.
  const int status = wait_process(pid_, std::chrono::minutes(5)).status;
  pid_ = -1;
  end_input();
  Run r;
  r.out = streams_.read("stdout");
  r.err = streams_.read("stderr");
  // A run ended by a signal keeps exit_status at -1; one that exited keeps signal at 0.
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

Run run_program(const std::string& input, const RunOptions& options, const std::string& program) {
  RunningProgram running(options, input, program);
  if (options.input_kind == InputKind::pipe) {
    // The result is ignored: a short or failed write still leads on to finish.
    running.type(input);  // the program may end without reading it all
    running.end_input();
  }
  return running.finish();
}

// The clock is read before each look: a test kept from running past the
// limit looks once more before it gives up.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit, pid_t program) {
  // One clock serves the whole wait. With a 10 ms limit, looks come about 2 ms apart, and the
  // first look made once 10 ms of program time have passed still calls done before giving up.
  for (ProgramClock clock(program);;) {
    const bool last_look = clock.elapsed() >= limit;
    if (done()) return true;
    if (last_look) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace test
