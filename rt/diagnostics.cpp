#include "rt/diagnostics.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <thread>
#include <variant>

#include "io/key_wait.h"
#include "io/unit.h"
#include "rt/messages.h"
#include "rt/traceback.h"

namespace rt {

namespace {

// Set by the first close_all_units: the diagnostic context is gone, so no
// later report carries a traceback block.
std::atomic<bool> units_closing{false};
std::atomic<std::thread::id> closing_thread{};
std::atomic<bool> stop_under_way{false};

// Once one thread has begun to end the run, a failure that another thread
// meets (a write to a unit just closed under it) is a consequence of that end,
// not a fault of its own: it reports nothing and waits for the process to go.
void yield_to_the_ending_thread() {
  if (units_closing.load() && closing_thread.load() != std::this_thread::get_id()) {
    for (;;) pause();
  }
}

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
    char digits[12];
    char* p = digits + sizeof digits;
    // Negated as unsigned so that -2^31 works too.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    append(std::string_view(p, static_cast<std::size_t>(digits + sizeof digits - p)));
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
  void write() const { write_error_stream(data_, size_); }

  static void write_error_stream(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(STDERR_FILENO, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere left to report to
      data += n;
      size -= static_cast<std::size_t>(n);
    }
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

// 0 or the GNU form of strerror_r, whichever the C library offers.
[[maybe_unused]] const char* describe(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* describe(const char* result, const char*) { return result; }

}  // namespace

void issue_diagnostic(unsigned number, std::initializer_list<DiagnosticArgument> arguments) {
  yield_to_the_ending_thread();
  const Message* message = find_message(number);
  const Severity severity = message != nullptr ? message->severity : Severity::severe;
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
  issue_diagnostic(number, arguments);
  end_run(static_cast<int>(number));  // a table entry of lower severity still ends the run here
}

void issue_platform_error(int code) {
  yield_to_the_ending_thread();
  char buffer[256];
  Report line;
  line.append("velmar: ");
  line.append(std::string_view(describe(strerror_r(code, buffer, sizeof buffer), buffer)));
  line.append("\r\n");
  line.write();
}

void close_all_units() {
  if (units_closing.exchange(true)) {
    yield_to_the_ending_thread();  // a second end on another thread leaves the end to the first
    return;
  }
  closing_thread.store(std::this_thread::get_id());
  io::restore_terminal();
  release_diagnostic_context();
  io::close_units();
}

void end_run(int status) {
  close_all_units();
  yield_to_the_ending_thread();  // the first end of the run sets the exit status
  _exit(status);
}

void stop_run() {
  if (stop_under_way.exchange(true)) _exit(0);
  end_run(0);
}

}  // namespace rt
