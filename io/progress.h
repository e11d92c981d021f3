// The progress of a long table on the console: when a table has run for
// about a second, one transient status line shows the rows done of the row
// count, the percentage, the rows per second and the time left, updated a
// few times a second. The platform's status line carries it, so it appears
// only where it can be taken back exactly, and is taken back when the table
// ends, before any diagnostic and at every end of the run: the screen
// afterwards holds exactly what it would without it. A narrower console gets
// a shorter text (without the rate, then without the time left, then the
// percentage alone); with standard output a pipe or a file it never appears.
//
// The cost per row is one countdown: the clock is looked at once per many
// rows, never per row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace io {

// The texts of the line after `rows_done` of `row_count` rows at
// `rows_per_second`, longest first, for the console's width to choose from:
// the counts and the percentage (rounded down) with the rate and the time
// left ("m:ss", or "h:mm:ss" from an hour on), then without the rate, the
// counts alone, and the percentage alone.
using ProgressTexts = std::array<std::string, 4>;
ProgressTexts progress_texts(std::int64_t rows_done, std::int64_t row_count, double rows_per_second);

class TableProgress {
 public:
  explicit TableProgress(std::int64_t row_count);
  ~TableProgress();
  TableProgress(const TableProgress&) = delete;
  TableProgress& operator=(const TableProgress&) = delete;

  // One row written.
  void row_done() {
    if (--countdown_ == 0) look_at_the_clock();
  }

 private:
  void look_at_the_clock();

  std::int64_t row_count_;
  std::int64_t rows_done_ = 0;    // before the current countdown
  std::int64_t countdown_;        // rows until the clock is looked at again
  std::int64_t interval_;         // the rows of the current countdown
  std::int64_t started_ns_;
  std::int64_t last_shown_ns_ = 0;
  bool enabled_;
};

}  // namespace io
