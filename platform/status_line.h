// Internal to the platform layer: what every implementation of the status
// line shares, the choice of its text and the guard of its state.
#pragma once

#include <algorithm>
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
// at the line's first column (and the echo of a key typed meanwhile lands
// there, as it would with no line); a clear to the end of the screen after
// the text takes away what an earlier, longer drawing left, also after a
// narrowed window has wrapped it onto more rows (those rows lie below).
inline std::string drawn_on_terminal(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 8);
  line.append("\r").append(text).append("\x1b[J\r");
  return line;
}
inline constexpr std::string_view taken_back_on_terminal = "\r\x1b[J";

// What was typed since the line was drawn, which the terminal echoed where
// the cursor stood: lines typed whole (the bytes of the first, its line end
// included), or text with no line end yet.
struct Typed {
  int line_bytes = 0;
  bool partial = false;
  bool any() const { return line_bytes > 0 || partial; }
};

// The bytes that take back a line of `length` characters drawn from the
// start of the cursor's row of a terminal now `columns` wide, once `typed`
// was echoed: what still shows of the line goes, and the echo and the cursor
// stay as they are, so that the screen holds what it would with no line.
//  - Nothing typed, or text with no line end: the cursor stands at the
//    line's start or after the echo over it; the line is cleared from there
//    (its row, and the rows below where a narrowed window has wrapped it).
//    The clear never starts at a row's start with the whole screen after it
//    (a terminal may keep a screen cleared that way in its history).
//  - A line typed: its echo covered the line's first characters (a column a
//    byte) and its line end took the cursor to the next row; the rest of the
//    line is cleared on its own row, and the cursor goes back where it was.
inline std::string taken_back_after(int length, int columns, const Typed& typed) {
  columns = std::max(columns, 1);
  std::string bytes;
  if (typed.line_bytes > 0) {
    const int echoed = typed.line_bytes - 1;
    if (echoed >= length) return bytes;
    bytes.append("\x1b" "7\x1b[").append(std::to_string(1 + echoed / columns)).append("A\r");
    if (echoed % columns > 0) bytes.append("\x1b[").append(std::to_string(echoed % columns)).append("C");
    return bytes.append("\x1b[K\x1b" "8");
  }
  bytes.append("\x1b[K");
  if ((length - 1) / columns > 0) bytes.append("\x1b" "7\x1b[B\r\x1b[J\x1b" "8");
  return bytes;
}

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
