// A program run in a pseudo-terminal, as a user at a terminal runs it: its
// standard streams are the terminal, which is also its controlling terminal;
// the test types into the terminal and reads what appears on it. And a small
// model of the screen, for what a terminal shows after a stream of bytes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test {

class TerminalSession {
 public:
  // Starts `program` with `arguments` in `directory`.
  TerminalSession(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads what the terminal shows until `text` appears (counted from byte
  // `from` of the output) or `limit` passes; false on the limit or the end.
  bool read_until(std::string_view text, std::chrono::milliseconds limit, std::size_t from = 0);
  // Types `keys` (a line end is "\r", as the Enter key sends it).
  void type(std::string_view keys);
  // Waits for the program's end, reading what it still shows; the exit
  // status, or 128 + the signal that ended it.
  int wait();

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  long read_some(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

// The lines a terminal shows after `bytes`, trailing blanks dropped: line
// feed, carriage return, backspace, "ESC [ K" (clear to the end of the line)
// and printable characters, on a screen wide enough never to wrap.
std::vector<std::string> screen_of(std::string_view bytes);

}  // namespace test
