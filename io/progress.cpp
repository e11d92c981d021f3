#include "io/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/platform.h"
#include "rt/diagnostics.h"

namespace io {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr std::int64_t quiet_start_ns = nanoseconds_per_second;       // nothing shown before
constexpr std::int64_t update_every_ns = nanoseconds_per_second / 4;  // at most four updates a second
constexpr std::int64_t first_interval = 4096;                         // rows before the first look

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A diagnostic during a table takes the line back first, whichever thread
// reports it; so does an end of the run without a report (SIGTERM).
void end_for_good() { platform::end_status_line(true); }

bool status_line_begins() {
  static const bool hooked = [] {
    rt::before_each_report(end_for_good);
    rt::at_end_of_run(end_for_good);
    return true;
  }();
  return hooked && platform::begin_status_line();
}

// A number below 100 as two digits.
std::string two_digits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "h:mm:ss" or "m:ss".
std::string duration_text(std::int64_t seconds) {
  const std::string minutes_seconds = ":" + two_digits(seconds % 60);
  if (seconds < 3600) return std::to_string(seconds / 60) + minutes_seconds;
  return std::to_string(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + minutes_seconds;
}

}  // namespace

ProgressTexts progress_texts(std::int64_t rows_done, std::int64_t row_count, double rows_per_second) {
  const std::int64_t left = row_count - rows_done;
  const auto seconds_left = static_cast<std::int64_t>(static_cast<double>(left) / std::max(rows_per_second, 1.0));
  const int percent = static_cast<int>(rows_done * 100 / row_count);
  const std::string rows =
      "  " + std::to_string(rows_done) + " of " + std::to_string(row_count) + " rows (" + std::to_string(percent) + "%)";
  // The rate rounded to a whole number, ties to even.
  const std::string rate = ", " + std::to_string(static_cast<std::int64_t>(std::nearbyint(rows_per_second))) + " rows/s";
  const std::string time_left = ", " + duration_text(seconds_left) + " left";
  return {rows + rate + time_left, rows + time_left, rows, "  " + std::to_string(percent) + "% done"};
}

TableProgress::TableProgress(std::int64_t row_count)
    : row_count_(row_count), countdown_(first_interval), interval_(first_interval), started_ns_(0),
      enabled_(row_count > first_interval && status_line_begins()) {
  platform::note_table_rows(0, row_count);
  if (enabled_) started_ns_ = now_ns();
  // A long table without a status line still tells the platform how far it
  // got after the first rows (the size of the whole can be told from them).
  else if (row_count <= first_interval) countdown_ = interval_ = INT64_MAX;  // never looks at the clock
}

TableProgress::~TableProgress() {
  if (enabled_) platform::end_status_line();
}

void TableProgress::look_at_the_clock() {
  rows_done_ += interval_;
  if (rows_done_ == first_interval) platform::note_table_rows(rows_done_, row_count_);
  if (!enabled_) {
    countdown_ = interval_ = INT64_MAX;
    return;
  }
  const std::int64_t now = now_ns();
  const std::int64_t elapsed = std::max<std::int64_t>(now - started_ns_, 1);
  const double rows_per_second = static_cast<double>(rows_done_) * nanoseconds_per_second / elapsed;
  // The next look about a tenth of a second from now.
  interval_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(rows_per_second / 10), 64, 1 << 20);
  countdown_ = interval_;
  if (elapsed < quiet_start_ns || now - last_shown_ns_ < update_every_ns) return;
  last_shown_ns_ = now;

  const ProgressTexts texts = progress_texts(rows_done_, row_count_, rows_per_second);
  const std::string_view choices[] = {texts[0], texts[1], texts[2], texts[3]};
  platform::show_status_line(choices);
}

}  // namespace io
