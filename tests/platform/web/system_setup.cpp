// The contract test's setup in the page (under Node.js, host.js's stand-in):
// the files live in its memory, in the one directory, the root, so each test
// takes names of its own there; no pipes, no terminal of the test's own and
// no console; standard output is the page's terminal, which nothing replaces.
// The terminal's Ctrl-C is raised through the host and reaches the handler at
// the program's next write: the page has one thread, and no signals.
#include <emscripten.h>

#include <string>

#include "../system_setup.h"

namespace test {

namespace {

int places_made = 0;

}  // namespace

// The memory files cannot be removed: the names of each place differ.
FilePlace::FilePlace() : path_("/ulp-contract-" + std::to_string(++places_made) + "-") {}
FilePlace::~FilePlace() = default;

std::string FilePlace::name(std::string_view file) const { return path_ + std::string(file); }

std::string FilePlace::directory(std::string_view) const { return "/"; }

std::string current_directory() { return "/"; }

bool set_read_only(const std::string&, bool) { return false; }

std::optional<PipeEnds> open_pipe() { return std::nullopt; }

std::optional<TerminalEnds> open_terminal() { return std::nullopt; }

bool has_console() { return false; }

std::optional<platform::Handle> replace_standard_output(platform::Handle) { return std::nullopt; }
void restore_standard_output(platform::Handle) {}

std::vector<SystemEvent> system_events() {
  return {
      {"Ctrl-C", [] { EM_ASM({ Module.ulpHost.raise('interrupt'); }); }, platform::ConsoleEvent::interrupt},
      // A bare number is no event's name: the module refuses it.
      {"a number", [] { EM_ASM({ Module.ulpHost.raise(0); }); }, std::nullopt},
  };
}

EventDelivery event_delivery() { return EventDelivery::next_write; }

bool interrupt_is_a_signal() { return false; }

}  // namespace test
