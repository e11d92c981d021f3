#include "io/progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "rt/diagnostics.h"

namespace io {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr std::int64_t quiet_start_ns = nanoseconds_per_second;       // nothing shown before
constexpr std::int64_t update_every_ns = nanoseconds_per_second / 4;  // at most four updates a second
constexpr std::int64_t first_interval = 4096;                         // rows before the first look

constexpr std::string_view erase_line = "\r\x1b[K";

std::atomic<bool> line_shown{false};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Standard output is a terminal, and so is standard input: the answer that
// started the table was typed and echoed with its line end, so the status
// line has a line of its own, which a carriage return and a clear to the end
// of the line take back whole.
bool console_is_terminal() {
  static const bool terminal = [] {
    // A diagnostic during a table erases the line first, whichever thread
    // reports it; an end of the run without a report (SIGTERM) erases it too.
    rt::before_each_report(erase_progress);
    rt::at_end_of_run(erase_progress);
    return platform::is_terminal(platform::standard_output()) && platform::is_terminal(platform::standard_input());
  }();
  return terminal;
}

// "h:mm:ss" or "m:ss".
std::string duration_text(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

TableProgress::TableProgress(std::int64_t row_count)
    : row_count_(row_count), countdown_(first_interval), interval_(first_interval), started_ns_(0),
      enabled_(row_count > first_interval && console_is_terminal()) {
  if (enabled_) started_ns_ = now_ns();
  else countdown_ = interval_ = INT64_MAX;  // never looks at the clock
}

TableProgress::~TableProgress() { erase_progress(); }

void TableProgress::look_at_the_clock() {
  rows_done_ += interval_;
  const std::int64_t now = now_ns();
  const std::int64_t elapsed = std::max<std::int64_t>(now - started_ns_, 1);
  const double rows_per_second = static_cast<double>(rows_done_) * nanoseconds_per_second / elapsed;
  // The next look about a tenth of a second from now.
  interval_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(rows_per_second / 10), 64, 1 << 20);
  countdown_ = interval_;
  if (elapsed < quiet_start_ns || now - last_shown_ns_ < update_every_ns) return;
  last_shown_ns_ = now;

  const std::int64_t left = row_count_ - rows_done_;
  const auto seconds_left = static_cast<std::int64_t>(static_cast<double>(left) / std::max(rows_per_second, 1.0));
  char text[160];
  const int length = std::snprintf(
      text, sizeof text, "\r  %lld of %lld rows (%d%%), %.0f rows/s, %s left\x1b[K",
      static_cast<long long>(rows_done_), static_cast<long long>(row_count_),
      static_cast<int>(rows_done_ * 100 / row_count_), rows_per_second, duration_text(seconds_left).c_str());
  line_shown.store(true);
  platform::write_all(platform::standard_output(), std::string_view(text, static_cast<std::size_t>(length)));
}

void erase_progress() {
  if (line_shown.exchange(false)) platform::write_all(platform::standard_output(), erase_line);
}

}  // namespace io
