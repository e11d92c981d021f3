// A program or a shell on a pseudo-terminal of its own, as a user meets it in
// a terminal window, for the ends of a run: what it shows, what is typed at
// it, the terminal's settings, closing the window, and how the process ends
// (a signal included). The process may be set up before its exec (standard
// error to a file, a session leader above it, a shell's environment). And a
// small model of the screen, for what the terminal shows in the end.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// The window's width changed to `columns` once the terminal had shown the
// screen's first `at` bytes.
struct Resize {
  std::size_t at = 0;
  int columns = 0;
};

class TerminalWindow {
 public:
  // Starts `argv` as the leader of a new session whose controlling terminal
  // is a fresh pseudo-terminal, `columns` wide and 24 rows high, on all three
  // standard streams; `in_child` runs in the new process just before the exec
  // (a directory, redirections). With no `argv`, `in_child` is the whole
  // process: it must end it itself.
  explicit TerminalWindow(const std::vector<std::string>& argv, const std::function<void()>& in_child = {},
                          int columns = 80);
  ~TerminalWindow();  // what still runs is killed
  TerminalWindow(const TerminalWindow&) = delete;
  TerminalWindow& operator=(const TerminalWindow&) = delete;

  void type(const std::string& bytes);
  // Reads what the terminal shows until `text` appears after the screen's
  // first `from` bytes; false when `limit` passes first.
  bool wait_for_screen(const std::string& text, std::size_t from = 0,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits until a process of the terminal's foreground job is blocked in a
  // read of its standard input: what is typed from then on comes after the
  // read began, as a user's answer comes after its prompt.
  bool wait_until_reading(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits until the terminal's settings satisfy `holds`.
  bool wait_for_settings(const std::function<bool(const termios&)>& holds,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
  termios settings() const;
  // The settings the terminal had when the process started.
  const termios& initial_settings() const { return initial_; }
  const std::string& screen() const { return screen_; }

  // Makes the window `columns` wide, as dragging its edge does: the terminal
  // tells the foreground job (SIGWINCH).
  void resize(int columns);
  // The lines the window shows now, its rows rewrapped to its width at each
  // resize and each wrapped line joined (screen_of).
  std::vector<std::string> lines() const;

  // Closes the terminal's own side, as closing its window does.
  void hang_up();
  // Waits (at most `limit`) for the process to end; its status as waitpid
  // gives it, -1 when it did not end.
  int wait_status(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Whether the process has ended (it is left for wait_status to collect).
  bool has_ended() const;
  // The processor time the process used, once wait_status has collected it.
  std::chrono::microseconds cpu_time() const { return cpu_time_; }
  // What was typed and no process has read: the terminal's input, which
  // outlives the process (the window keeps the terminal open). Reading it
  // puts the terminal in a raw mode, so look at the settings first.
  std::string pending_input();
  pid_t pid() const { return pid_; }

 private:
  bool read_screen(int timeout_ms);  // true when it read something
  // Reads the screen until `holds()`, looking every `poll_ms`; false when
  // `limit` passes first.
  bool read_until(std::chrono::milliseconds limit, int poll_ms, const std::function<bool()>& holds);
  pid_t pid_ = -1;
  int master_ = -1;
  int terminal_ = -1;  // the terminal's own side, kept open
  std::chrono::microseconds cpu_time_{0};
  termios initial_{};
  std::string screen_;
  int columns_ = 80;  // at the start
  std::vector<Resize> resizes_;
};

// The lines a terminal shows after `bytes`, trailing blanks dropped: line
// feed, carriage return, backspace, "ESC [ K" (clear to the end of the row),
// "ESC [ J" (clear to the end of the screen), "ESC [ n A", "ESC [ n B" and
// "ESC [ n C" (the cursor n rows up, n rows down, n columns right; never
// past the first or the last row written, nor the last column), "ESC 7" and
// "ESC 8" (the cursor saved, and put back) and printable characters, on a
// screen wide enough never to wrap.
std::vector<std::string> screen_of(std::string_view bytes);
// The same on a screen `columns` wide that wraps at its last column (a
// character written there leaves the cursor on it until the next one) and
// rewraps its rows at each of `resizes`, keeping the cursor at its place in
// its line, as the terminals that rewrap do. A line is a whole wrapped line,
// its rows joined; other control sequences are passed over.
std::vector<std::string> screen_of(std::string_view bytes, int columns, const std::vector<Resize>& resizes = {});

// The processes of session `session` as the system sees them now: pid, name
// and state, and per thread the system call it is in, where it sleeps, how
// long it has run and how long it was kept waiting for a processor. For a
// failure's message: a program that shows nothing may be stopped, asleep,
// starved of processor time by a loaded machine, or not started at all.
std::string session_processes(pid_t session);

// Whether two sets of terminal settings are the same.
bool same_settings(const termios& a, const termios& b);

}  // namespace test
