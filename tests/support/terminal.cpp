/*
 * Runs a program on a pseudo-terminal made by forkpty, a 50 by 200 window, and keeps every byte
 * read from the master side in output_. read_until and wait pull bytes through read_some, which
 * polls the master and appends what arrives; type writes keys as a keyboard would. screen_of
 * stands apart: it replays a byte stream onto lines.
 */
#include "support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace test {

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& directory) {
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 200;
  // The child exits 126 when chdir fails and 127 when execv fails, so these cases show up in
  // wait's status.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
}

// Kills and reaps a child still running; after wait, pid_ is -1 and only the master is closed.
TerminalSession::~TerminalSession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// -1 when the terminal's other side has closed, else the bytes read (0: none yet).
long TerminalSession::read_some(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  // A poll that times out or fails counts as nothing yet (0); a read of zero or an error after
  // poll reported data counts as the end (-1).
  if (poll(&p, 1, timeout_ms) <= 0) return 0;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return -1;
  output_.append(buffer, static_cast<std::size_t>(n));
  return n;
}

bool TerminalSession::read_until(std::string_view text, std::chrono::milliseconds limit, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (output_.find(text, from) == std::string::npos) {
    // The time left is worked out afresh each pass, and each poll waits at most 100 ms: a 250 ms
    // limit polls for about 100, 100 and 50 ms.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || read_some(static_cast<int>(std::min<long long>(left, 100))) < 0) return false;
  }
  return true;
}

void TerminalSession::type(std::string_view keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("typing into the terminal");
}

int TerminalSession::wait() {
  int status = 0;
  for (;;) {
    // Reads before each exit check so output keeps being gathered; once the master reports the
    // end, it waits for the exit without polling.
    const long got = read_some(50);
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    if (got < 0) {
      waitpid(pid_, &status, 0);
      break;
    }
  }
  // After the exit, reads until a 20 ms poll brings nothing more.
  while (read_some(20) > 0) {
  }
  pid_ = -1;
  // A program killed by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A line feed moves down a line but keeps the column; other escape bytes are stored as characters.
// For example, "ab\rc" shows "cb".
std::vector<std::string> screen_of(std::string_view bytes) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      if (++row == lines.size()) lines.emplace_back();
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\x1b' && bytes.substr(i, 3) == "\x1b[K") {
      if (lines[row].size() > column) lines[row].resize(column);
      i += 2;
    } else {
      std::string& line = lines[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  // An all-blank line gives npos, and npos + 1 is 0, so the whole line is erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace test
