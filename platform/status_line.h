// Internal to the platform layer: what every implementation of the status
// line shares, the choice of its text and the guard of its state.
#pragma once

#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.h"

namespace platform::status_line {

// The first of `choices` that stays off the last of `columns` columns; empty
// when none does, or when the console is too narrow for any.
inline std::string_view fitting_text(std::span<const std::string_view> choices, int columns) {
  if (columns < status_line_min_columns) return {};
  for (const std::string_view text : choices) {
    if (static_cast<int>(text.size()) < columns) return text;
  }
  return {};
}

// On a terminal that takes escape sequences: the line drawn from the start of
// the cursor's row with the cursor taken back there, so that it always stands
// at the line's first column; a carriage return and a clear to the end of the
// screen take the line back whole, also after a narrowed window has wrapped
// it onto more rows (those rows lie below the cursor).
inline std::string drawn_on_terminal(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 8);
  line.append("\r").append(text).append("\x1b[J\r");
  return line;
}
inline constexpr std::string_view taken_back_on_terminal = "\r\x1b[J";

// The state of the line is changed by one thread at a time: the table's, the
// one that stops the process, the one that ends the run. A thread that finds
// it busy for long (its holder ended by a fault, say) goes on regardless,
// since a line left on the screen is worse than one erased twice.
class Guard {
 public:
  explicit Guard(std::atomic<bool>& busy) : busy_(busy) {
    for (int tries = 0; tries < 2000; ++tries) {
      if (!busy_.exchange(true, std::memory_order_acquire)) {
        held_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  ~Guard() {
    if (held_) busy_.store(false, std::memory_order_release);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  std::atomic<bool>& busy_;
  bool held_ = false;
};

}  // namespace platform::status_line
