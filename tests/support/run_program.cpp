#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ulp-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::read(const std::string& name) const { return slurp(path_ / name); }

Run run_program(const std::string& input, const RunOptions& options, const std::string& program) {
  TempDir io;  // the captured streams and the input file live apart from the program's directory
  const auto in_path = io.path() / "stdin", out_path = io.path() / "stdout", err_path = io.path() / "stderr";
  { std::ofstream(in_path, std::ios::binary) << input; }

  int feed[2] = {-1, -1};
  if (options.input_kind == InputKind::pipe && pipe(feed) != 0) throw std::runtime_error("pipe failed");

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(options.directory.c_str()) != 0) _exit(126);
    int in = options.input_kind == InputKind::pipe ? feed[0] : open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (feed[1] >= 0) close(feed[1]);
    setsid();  // no controlling terminal: the program sees only its redirected streams
    if (options.in_child) options.in_child();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (options.input_kind == InputKind::pipe) {
    close(feed[0]);
    signal(SIGPIPE, SIG_IGN);
    const char* p = input.data();
    size_t left = input.size();
    while (left > 0) {
      const ssize_t n = write(feed[1], p, left);
      if (n <= 0) break;  // the program ended without reading everything
      p += n;
      left -= static_cast<size_t>(n);
    }
    close(feed[1]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Run r;
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace test
