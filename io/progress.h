// The progress of a long table on the console: when the console is a
// terminal (standard output, and standard input where the answers are typed)
// and a table has run for about a second, one transient status line
// shows the rows done of the row count, the percentage, the rows per second
// and the time left, updated a few times a second. It is erased (carriage
// return, clear to the end of the line) when the table ends, before the next
// output to the console, and before any diagnostic, so the screen afterwards
// holds exactly what it would without it; with standard output a pipe or a
// file it never appears.
//
// The cost per row is one countdown: the clock is looked at once per many
// rows, never per row.
#pragma once

#include <cstdint>

namespace io {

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

// Erases the status line if one is shown; a no-op otherwise. Called at the
// end of a table and before a diagnostic, from any thread.
void erase_progress();

}  // namespace io
