#include "rt/diagnostics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <string>
#include <thread>
#include <variant>

#include "decimal/ascii.h"
#include "platform/platform.h"
#include "rt/messages.h"
#include "rt/traceback.h"

namespace rt {

namespace {

// Whether this thread ends the run: the first to begin an end (a severe
// report with its platform error line, a console event, a stop) takes it
// (detail::end_begun), and the run ends with that end's report and exit
// status alone. (Both are set up before any code runs: the console-event
// thread starts during the static initialization of the program.)
thread_local bool ending_here = false;
// Set by the first close_all_units: the diagnostic context is gone, so no
// later report carries a traceback block.
std::atomic<bool> units_closing{false};
std::atomic<bool> stop_under_way{false};
// The closing found the line hold still held after its wait.
std::atomic<bool> line_held_at_closing{false};
// True on the thread of the statements, set by start_run. Constant-
// initialized, so no initializer of this file can run after start_run (itself
// run by a static initializer of another file) and undo what it noted.
thread_local bool is_statements_thread = false;

bool ended_by_another_thread() { return detail::end_begun.load() && !ending_here; }

// Hooks, called in the order registered.
struct Hooks {
  static constexpr std::size_t capacity = 4;
  std::atomic<RunHook> hooks[capacity];
  std::atomic<std::size_t> count{0};

  void add(RunHook hook) {
    const std::size_t slot = count.fetch_add(1);
    if (slot < capacity) hooks[slot].store(hook);
  }
  void call() {
    const std::size_t n = std::min(count.load(), capacity);
    for (std::size_t i = 0; i < n; ++i) {
      if (const RunHook hook = hooks[i].load()) hook();
    }
  }
};
Hooks end_of_run_hooks;
Hooks report_hooks;

// One report, assembled whole before its single write; what does not fit is cut.
class Report {
 public:
  void append(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof data_ - size_);
    text.copy(data_ + size_, n);
    size_ += n;
  }
  void append(char c) {
    if (size_ < sizeof data_) data_[size_++] = c;
  }
  void append_number(std::int32_t value) {
    char digits[decimal::int32_digits_capacity];
    char* const end = digits + sizeof digits;
    const char* const first = decimal::int32_to_decimal(end, value);
    append(std::string_view(first, static_cast<std::size_t>(end - first)));
  }
  void append_argument(const DiagnosticArgument& argument) {
    if (const auto* number = std::get_if<std::int32_t>(&argument)) {
      append_number(*number);
    } else {
      append(std::get<std::string_view>(argument));
    }
  }
  // The error stream is a text stream: every line feed goes out as CR LF.
  void append_text_lines(std::string_view block) {
    for (const char c : block) {
      if (c == '\n') append('\r');
      append(c);
    }
  }
  // A failure here has nowhere left to be reported to.
  void write() const {
    report_hooks.call();
    platform::write_all(platform::standard_error(), std::string_view(data_, size_));
  }

 private:
  static constexpr std::size_t capacity = 16384;
  char data_[capacity];
  std::size_t size_ = 0;
};

void append_prefix(Report& report, Severity severity, unsigned number) {
  static constexpr std::string_view words[] = {"", "info", "warning", "error", "severe"};
  report.append("velmar: ");
  if (severity == Severity::plain) return;
  report.append(words[static_cast<int>(severity)]);
  report.append(" (");
  report.append_number(static_cast<std::int32_t>(number));
  report.append("): ");
}

// The text with "%d" and "%s" filled from the arguments in order.
void append_text(Report& report, std::string_view text,
                 std::initializer_list<DiagnosticArgument> arguments) {
  const DiagnosticArgument* next = arguments.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
      if (next != arguments.end()) report.append_argument(*next++);
      ++i;
      continue;
    }
    report.append(text[i]);
  }
}

void append_traceback_block(Report& report) {
  try {
    std::string block;
    append_traceback(block);
    report.append_text_lines(block);
  } catch (const std::bad_alloc&) {
    // No memory for the block: the diagnostic line goes out alone.
  }
}

}  // namespace

namespace detail {

std::atomic<bool> end_begun{false};
std::atomic<bool> line_held{false};

// Once one thread has begun to end the run, a failure that another thread
// meets (a read cut short by the same event, a write to a unit just closed
// under it) is a consequence of that end, not a fault of its own: it reports
// nothing and waits for the process to go.
void meet_the_end() {
  if (!ended_by_another_thread()) return;
  let_go_of_end_of_run();
  platform::sleep_forever();
}

}  // namespace detail

namespace {

// A line held by the thread of the statements is finished before the units
// close, within `longest_hold`; true when it was. That thread itself, ending
// the run in the middle of its own line, cannot finish it.
bool wait_for_open_line() {
  if (is_statements_thread) return !detail::line_held.load();
  const auto until = std::chrono::steady_clock::now() + longest_hold;
  while (detail::line_held.load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

void take_end_of_run() {
  if (!detail::end_begun.exchange(true)) {
    ending_here = true;
    return;
  }
  detail::meet_the_end();
}

bool end_found_a_line_held() { return line_held_at_closing.load(); }

void note_the_statements_thread() { is_statements_thread = true; }

void issue_diagnostic(unsigned number, std::initializer_list<DiagnosticArgument> arguments) {
  const Message* message = find_message(number);
  const Severity severity = message != nullptr ? message->severity : Severity::severe;
  if (severity == Severity::severe) {
    take_end_of_run();
  } else {
    detail::meet_the_end();
  }
  Report report;
  append_prefix(report, severity, number);
  if (message != nullptr) {
    append_text(report, message->text, arguments);
  } else {
    report.append("message not found in the message table");
  }
  report.append("\r\r\n");
  if (severity >= Severity::error && !units_closing.load()) append_traceback_block(report);
  report.write();
  if (severity == Severity::severe) end_run(static_cast<int>(number));
}

void issue_severe(unsigned number, std::initializer_list<DiagnosticArgument> arguments) {
  take_end_of_run();
  issue_diagnostic(number, arguments);
  end_run(static_cast<int>(number));  // a table entry of lower severity still ends the run here
}

void issue_platform_error(int code) {
  take_end_of_run();  // the line belongs to the severe report that follows it
  Report line;
  line.append("velmar: ");
  line.append(platform::describe_error(code));
  line.write();
}

void at_end_of_run(RunHook hook) { end_of_run_hooks.add(hook); }

void before_each_report(RunHook hook) { report_hooks.add(hook); }

void close_all_units() {
  take_end_of_run();
  if (units_closing.exchange(true)) return;  // a nested end on the same thread (a unit failing to close)
  line_held_at_closing.store(!wait_for_open_line());
  platform::restore_terminal();
  release_diagnostic_context();
  end_of_run_hooks.call();
}

void end_run(int status) {
  close_all_units();
  platform::exit_process(status);
}

void stop_run() {
  if (stop_under_way.exchange(true)) platform::exit_process(0);
  end_run(0);
}

}  // namespace rt
