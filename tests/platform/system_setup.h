// What the platform contract test needs of the system beyond the platform
// interface: a place for its files, making a pipe or a terminal, putting
// standard output elsewhere, and sending the system's own console events.
// One implementation per system (posix/, windows/, web/), each a few lines;
// the contract test itself includes no header of a system. What a system
// cannot do, its setup says so (none, false), and the cases that need it skip.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace test {

// A place for one test's files, gone when the test ends where the system can
// remove files: a new directory of the test's own, or, where the system has
// one directory, names of the test's own in it.
class FilePlace {
 public:
  FilePlace();
  ~FilePlace();
  FilePlace(const FilePlace&) = delete;
  FilePlace& operator=(const FilePlace&) = delete;
  // The full name of `file` in the place.
  std::string name(std::string_view file) const;
  // The full name of a directory there, made for the test (where the system
  // has one directory, that one).
  std::string directory(std::string_view name) const;

 private:
  std::string path_;
};

// The directory that names without one are in.
std::string current_directory();

// Marks a file read-only, or writable again; false where the system's files
// have no such mark.
bool set_read_only(const std::string& name, bool read_only);

struct PipeEnds {
  platform::Handle read_end = platform::no_handle;
  platform::Handle write_end = platform::no_handle;
};
// A new pipe; none where the system has no pipes.
std::optional<PipeEnds> open_pipe();

// A terminal of the test's own (never the process's controlling one), with
// the other side that keeps it alive: closing `other_side` makes the terminal
// go away, as a terminal window that is closed. None where the system cannot
// give a test one.
struct TerminalEnds {
  platform::Handle terminal = platform::no_handle;
  platform::Handle other_side = platform::no_handle;
};
std::optional<TerminalEnds> open_terminal();

// Whether the process has a console of its own (then the key wait waits).
bool has_console();

// Makes `handle` the process's standard output; returns what gives the one
// it replaced back, through restore_standard_output. None where standard
// output is the system's own and cannot be replaced.
std::optional<platform::Handle> replace_standard_output(platform::Handle handle);
void restore_standard_output(platform::Handle saved);

// One of the system's events, sent as the system sends it, and the console
// event that the handler then receives (none: it never reaches the handler).
struct SystemEvent {
  const char* name;
  void (*send)();
  std::optional<platform::ConsoleEvent> received;
};
std::vector<SystemEvent> system_events();

// How the events reach the handler: on a thread of their own, at any moment;
// or on the program's one thread, at its next read, write or record.
enum class EventDelivery { own_thread, next_write };
EventDelivery event_delivery();

// Whether the interrupt key reaches the program as the C library's SIGINT,
// which the program may take with a handler of its own.
bool interrupt_is_a_signal();

}  // namespace test
