/*
 * Drives a program on a pseudo-terminal opened by openpty, with the test keeping both ends. The
 * child takes the terminal side as its controlling terminal and standard streams through
 * login_tty, while the test writes keys to the master and gathers what is shown into screen_.
 * Every wait runs through read_until, which drains the master and checks a condition until a limit
 * on a ProgramClock of the child runs out. The conditions look at the screen, the terminal
 * settings, the foreground group's system call in /proc, or the child's exit. resize records the
 * screen offset where the width changed, so lines can replay the screen through screen_of with the
 * widths in force.
 */
#include "support/terminal_window.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/process.h"
#include "support/program_clock.h"

namespace test {

using Clock = std::chrono::steady_clock;

TerminalWindow::TerminalWindow(const std::vector<std::string>& argv, const std::function<void()>& in_child,
                               int columns)
    : columns_(columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Neither end is passed on through exec; the child takes its standard streams from the terminal
  // side through login_tty.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(terminal_, F_SETFD, FD_CLOEXEC);
  // The settings before the program runs, for tests to compare with later ones through
  // same_settings.
  initial_ = settings();
  pid_ = start_process(argv, [&] {
    // Runs in the child: it keeps no master, so the test holds the only one, and it exits 126 when
    // login_tty fails.
    close(master_);
    if (login_tty(terminal_) != 0) _exit(126);
    if (in_child) in_child();
  });
}

TerminalWindow::~TerminalWindow() {
  if (pid_ > 0) stop_process(pid_);
  if (master_ >= 0) close(master_);
  // The test holds the terminal side for the whole life of the window, which lets pending_input
  // read from it.
  if (terminal_ >= 0) close(terminal_);
}

void TerminalWindow::type(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("typing failed");
}

// True only when bytes arrived; false on a timeout, a failed poll, a closed window or the end of
// the other side.
bool TerminalWindow::read_screen(int timeout_ms) {
  if (master_ < 0) {
    // The window is closed: nothing comes, but the caller's pause is kept
    // (a wait that spun here would take the processor from the program).
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
  // Nothing to read once the other side is gone: do not spin.
  if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  return n > 0;
}

// The limit is the program's (ProgramClock): the time the machine keeps it
// off the processors is not counted. The clock is read before each look, and
// the screen is read whole before it: a test that was itself kept from
// running past the limit looks once more at what came meanwhile.
bool TerminalWindow::read_until(std::chrono::milliseconds limit, int poll_ms, const std::function<bool()>& holds) {
  ProgramClock clock(pid_);
  for (;;) {
    const bool last_look = clock.elapsed() >= limit;
    // Takes everything already there without waiting (timeout 0) before the condition is checked.
    while (read_screen(0)) {
    }
    if (holds()) return true;
    if (last_look) return false;
    // Then waits up to poll_ms for more before the next look.
    read_screen(poll_ms);
  }
}

bool TerminalWindow::wait_for_screen(const std::string& text, std::size_t from, std::chrono::milliseconds limit) {
  // Searches only the screen bytes from `from` on, looking every 10 ms.
  return read_until(limit, 10, [&] { return screen_.find(text, std::min(from, screen_.size())) != std::string::npos; });
}

namespace {

// Whether a process of group `group` is in the system call read(0, ...).
bool group_reads_standard_input(pid_t group) {
  // Reads each numeric /proc entry. In stat, the fields after the last ')' are parsed, since the
  // name in parentheses may hold spaces or ')'; they give state, parent and process group. A
  // process whose files cannot be read yields an empty line and is skipped.
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return false;
  bool reading = false;
  while (const dirent* entry = readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    char state = 0;
    long parent = 0, its_group = 0;
    if (close == std::string::npos ||
        std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &its_group) != 3 ||
        its_group != group) {
      continue;
    }
    std::ifstream syscall("/proc/" + pid + "/syscall");
    std::string call;
    std::getline(syscall, call);
    // The system call's number (0: read) and its arguments, the descriptor first.
    if (call.starts_with("0 0x0 ")) reading = true;
  }
  closedir(processes);
  return reading;
}

}  // namespace

bool TerminalWindow::wait_until_reading(std::chrono::milliseconds limit) {
  return read_until(limit, 2, [&] {
    // tcgetpgrp on the master gives the terminal's foreground process group; a value of 0 or below
    // means there is none to check.
    const pid_t group = tcgetpgrp(master_);
    return group > 0 && group_reads_standard_input(group);
  });
}

bool TerminalWindow::wait_for_settings(const std::function<bool(const termios&)>& holds,
                                        std::chrono::milliseconds limit) {
  // The settings are read again at each look, 2 ms apart.
  return read_until(limit, 2, [&] { return holds(settings()); });
}

termios TerminalWindow::settings() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) throw std::runtime_error("tcgetattr failed");
  return t;
}

// Draining first makes the recorded offset split the bytes shown before the change from those
// shown after it, which screen_of lays out with the new width. The row count stays 24.
void TerminalWindow::resize(int columns) {
  while (read_screen(0)) {
  }
  resizes_.push_back({screen_.size(), columns});
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ failed");
}

// Replays the screen from the starting width of columns_, changing the width at each recorded
// resize.
std::vector<std::string> TerminalWindow::lines() const { return screen_of(screen_, columns_, resizes_); }

void TerminalWindow::hang_up() {
  while (read_screen(0)) {
  }
  // Closing the master hangs up the terminal for the program; after this, read_screen only sleeps
  // for its timeout.
  close(master_);
  master_ = -1;
}

int TerminalWindow::wait_status(std::chrono::milliseconds limit) {
  int status = 0;
  rusage usage{};
  // wait4 with WNOHANG reaps the child and fills in its resource use. The method returns -1 when
  // the limit passes first and leaves pid_ as it was.
  if (!read_until(limit, 2, [&] { return wait4(pid_, &status, WNOHANG, &usage) == pid_; })) return -1;
  pid_ = -1;
  const auto time = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  // The CPU time is user plus system time; for example, 1.2 s of user time and 0.3 s of system
  // time give 1.5 s.
  cpu_time_ = time(usage.ru_utime) + time(usage.ru_stime);
  // Reads what the program left on the screen, until a 10 ms poll brings nothing.
  while (read_screen(10)) {
  }
  return status;
}

bool TerminalWindow::has_ended() const {
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped so wait_status can still collect it. With WNOHANG and no
  // exit yet, waitid returns 0 with si_pid 0, hence the pid check.
  return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

std::string TerminalWindow::pending_input() {
  termios raw{};
  if (tcgetattr(terminal_, &raw) != 0) return {};
  // With ICANON and ECHO off and VMIN and VTIME at 0, each read returns at once with whatever the
  // program has not taken, even a line not yet ended by Enter. The loop stops on the first empty
  // read.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(terminal_, TCSANOW, &raw);
  std::string pending;
  char buffer[256];
  for (ssize_t n; (n = read(terminal_, buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<std::size_t>(n));
  }
  return pending;
}

// Builds a diagnostic text for session `session`: each process with its parenthesised name and
// state, then each of its threads with its system call, wait channel, and times from schedstat.
// The times are in whole milliseconds, so 2,500,000 ns gives 2 ms.
std::string session_processes(pid_t session) {
  std::string found;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return found;
  while (const dirent* entry = readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_first_line("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    char state = 0;
    long parent = 0, group = 0, its_session = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &its_session) != 4 ||
        its_session != session) {
      continue;
    }
    found += "pid " + pid + " " + stat.substr(stat.find('('), close - stat.find('(') + 1) + " state " + state + "\n";
    DIR* threads = opendir(("/proc/" + pid + "/task").c_str());
    if (threads == nullptr) continue;
    while (const dirent* thread = readdir(threads)) {
      const std::string tid = thread->d_name;
      if (tid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string task = "/proc/" + pid + "/task/" + tid;
      // schedstat: nanoseconds on a processor, nanoseconds waiting for one.
      long long ran = 0, kept_waiting = 0;
      std::sscanf(read_first_line(task + "/schedstat").c_str(), "%lld %lld", &ran, &kept_waiting);
      found += "  thread " + tid + ": system call " + read_first_line(task + "/syscall") + ", waiting in " +
               read_first_line(task + "/wchan") + "; ran " + std::to_string(ran / 1000000) +
               " ms, kept waiting for a processor " + std::to_string(kept_waiting / 1000000) + " ms\n";
    }
    closedir(threads);
  }
  closedir(processes);
  return found;
}

bool same_settings(const termios& a, const termios& b) {
  // Compares the four flag words and the control characters only; line speeds are not compared.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A width of 2^30 columns means no realistic line ever wraps.
std::vector<std::string> screen_of(std::string_view bytes) { return screen_of(bytes, 1 << 30); }

// Each logical line, ended by a line feed, holds all its rows end to end; place is the offset in
// it. At width 10, ten characters leave place at 10 with at_row_end set, so the cursor stands on
// column 9 of row 0, and the next character goes to row 1, column 0. A carriage return at that
// point goes back to the start of row 0.
std::vector<std::string> screen_of(std::string_view bytes, int columns, const std::vector<Resize>& resizes) {
  std::vector<std::string> lines(1);
  // The cursor: a line, and its place in that line (the row is place / width).
  std::size_t line = 0, place = 0;
  // The last column of a row was just written: the cursor stands on it (at
  // place - 1) until the next character goes to the next row.
  bool at_row_end = false;
  std::size_t width = static_cast<std::size_t>(columns);
  std::size_t next_resize = 0;
  const auto cursor = [&] { return at_row_end ? place - 1 : place; };
  const auto row_start = [&] { return cursor() / width * width; };
  // Past the line's end it truncates at `from`; within the line it blanks the range, so later text
  // stays in place.
  const auto clear = [&](std::size_t from, std::size_t to) {
    std::string& text = lines[line];
    if (to >= text.size()) {
      if (text.size() > from) text.resize(from);
    } else {
      for (std::size_t i = from; i < to; ++i) text[i] = ' ';
    }
  };
  // Cursor moves by rows (up when `rows` is negative), in the same column,
  // never past the first row or the last row written; and the cursor saved.
  const auto rows_in = [&](std::size_t l) { return std::max<std::size_t>(1, (lines[l].size() + width - 1) / width); };
  // At a line's first or last row the move carries into the neighbouring line; at the very first
  // or very last row written it stops.
  const auto move_rows = [&](long rows) {
    const std::size_t column = cursor() % width;
    std::size_t row = cursor() / width;
    at_row_end = false;
    for (; rows < 0; ++rows) {
      if (row > 0) {
        --row;
      } else if (line > 0) {
        row = rows_in(--line) - 1;
      }
    }
    for (; rows > 0; --rows) {
      if (row + 1 < rows_in(line)) {
        ++row;
      } else if (line + 1 < lines.size()) {
        ++line;
        row = 0;
      }
    }
    place = row * width + column;
  };
  std::size_t saved_line = 0, saved_place = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A resize takes effect before byte `at`. A pending wrap is dropped and place is kept, so the
    // line's rows are worked out again under the new width.
    for (; next_resize < resizes.size() && resizes[next_resize].at <= i; ++next_resize) {
      width = static_cast<std::size_t>(resizes[next_resize].columns);
      place = cursor();
      at_row_end = false;
    }
    const char c = bytes[i];
    if (c == '\n') {
      const std::size_t column = cursor() % width;
      const std::size_t next_row = row_start() + width;
      at_row_end = false;
      // At width 10, in a line of 15 characters with the cursor at place 3, next_row is 10 and 15
      // > 10, so place becomes 13 in the same line. Otherwise the cursor moves to the next line,
      // created when missing, in the same column.
      if (lines[line].size() > next_row) {
        place = next_row + column;
      } else {
        if (++line == lines.size()) lines.emplace_back();
        place = column;
      }
    } else if (c == '\r') {
      place = row_start();
      at_row_end = false;
    } else if (c == '\b') {
      place = cursor();
      at_row_end = false;
      // A backspace stops at the first column of the row.
      if (place % width > 0) --place;
    } else if (c == '\x1b' && i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
      if (bytes[++i] == '7') {
        saved_line = line;
        saved_place = cursor();
      } else {
        line = saved_line;
        place = saved_place;
        at_row_end = false;
      }
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      if (end == bytes.size()) break;
      const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
      // No parameter or "0" means the default: K clears to the row's end, and J clears to the
      // line's end and drops every later line. A, B and C take a decimal count; any other sequence
      // is skipped.
      const bool plain = parameters.empty() || parameters == "0";
      const bool counted = parameters.find_first_not_of("0123456789") == std::string_view::npos;
      const long count = plain ? 1 : counted ? std::stol(std::string(parameters)) : 0;
      if (plain && bytes[end] == 'K') clear(cursor(), row_start() + width);
      if (plain && bytes[end] == 'J') {
        clear(cursor(), std::string::npos);
        lines.resize(line + 1);
      }
      if (counted && bytes[end] == 'A') move_rows(-count);
      if (counted && bytes[end] == 'B') move_rows(count);
      if (counted && bytes[end] == 'C') {
        // The column is clamped to the row's last column: at width 10, column 7 with a count of 5
        // gives column 9.
        place = row_start() + std::min<std::size_t>(cursor() % width + static_cast<std::size_t>(count), width - 1);
        at_row_end = false;
      }
      i = end;
    } else {
      at_row_end = false;
      std::string& text = lines[line];
      if (text.size() <= place) text.resize(place + 1, ' ');
      text[place++] = c;
      // Writing the last column of a row leaves the cursor on it until the next character wraps.
      at_row_end = place % width == 0;
    }
  }
  // Trailing blanks go from each line, then empty lines go from the end.
  for (std::string& text : lines) text.erase(text.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace test
