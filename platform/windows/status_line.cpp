// The status line at a Windows console, through the console's own buffer:
// the text is put into the cells of the cursor's row and blanked again,
// and the cursor never moves, so the line needs no escape sequence and
// works alike whether or not the console processes them (its mode is never
// changed). The cursor is known exactly: the line is begun only where it
// stands at the start of an empty row, as it does after an answer typed at
// the console (the console echoes what it reads, line end included, as the
// read takes it). Every later update and the erase look at the cursor again:
// a console that rewraps its rows on a resize moves the cursor with them. A
// console that fails an update and has gone is the close event.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/platform.h"
#include "platform/status_line.h"
#include "platform/windows/console.h"
#include "platform/windows/handles.h"

namespace platform {

namespace {

std::atomic<bool> busy{false};  // the state below, under status_line::Guard
bool active = false;            // between a begin that allowed a line and its end
bool over_for_good = false;     // the run is ending
int drawn = 0;                  // the cells the shown line may cover; 0 when none is shown

HANDLE console_output() { return win_handle(standard_output()); }

// The console's width (the row length of its buffer, or the visible part of
// it when that is narrower) and the cursor; false when the console says
// nothing.
bool look_at_console(int& width, COORD& cursor) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console_output(), &info)) return false;
  width = std::min<int>(info.dwSize.X, info.srWindow.Right - info.srWindow.Left + 1);
  cursor = info.dwCursorPosition;
  return true;
}

// As above, and false too when the cursor is not at the start of a row.
bool cursor_at_row_start(int& width, COORD& cursor) {
  return look_at_console(width, cursor) && cursor.X == 0 && width > 0;
}

// Blanks `count` cells from the start of the cursor's row (the rows below it
// too, when the count passes the width: the line's cells after a console
// rewrapped them), keeping their colours.
void blank_cells(COORD from, int count) {
  DWORD done = 0;
  if (count > 0) FillConsoleOutputCharacterA(console_output(), ' ', static_cast<DWORD>(count), from, &done);
}

// The cells a shown line may cover now: whole rows of the console as wide as
// it is.
int covered_cells(int width) { return std::max(width, (drawn + width - 1) / width * width); }

// Caller holds the guard.
void take_line_back() {
  if (drawn == 0) return;
  int width = 0;
  COORD cursor{};
  if (cursor_at_row_start(width, cursor)) blank_cells(cursor, covered_cells(width));
  drawn = 0;
}

bool row_is_empty(COORD cursor, int width) {
  std::string cells(static_cast<std::size_t>(width), ' ');
  DWORD got = 0;
  if (!ReadConsoleOutputCharacterA(console_output(), cells.data(), static_cast<DWORD>(width), cursor, &got))
    return false;
  return cells.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos || got == 0;
}

// Caller holds the guard. The console's error when it refused to say where
// the cursor is or to take the text, 0 otherwise.
DWORD draw(std::span<const std::string_view> choices) {
  int width = 0;
  COORD cursor{};
  if (!look_at_console(width, cursor)) {
    active = false;
    return GetLastError();
  }
  if (cursor.X != 0 || width <= 0) {
    // Something moved the cursor: where the line stands is no longer known.
    active = false;
    return 0;
  }
  const std::string_view text = status_line::fitting_text(choices, width);
  const int length = static_cast<int>(text.size());
  DWORD done = 0;
  if (length > 0 &&
      !WriteConsoleOutputCharacterA(console_output(), text.data(), static_cast<DWORD>(length), cursor, &done)) {
    active = false;
    return GetLastError();
  }
  const COORD after{static_cast<SHORT>(length), cursor.Y};
  blank_cells(after, (drawn == 0 ? 0 : covered_cells(width)) - length);
  drawn = length;
  return 0;
}

}  // namespace

bool begin_status_line() {
  int width = 0;
  COORD cursor{};
  const bool allowed = is_terminal(standard_output()) && is_terminal(standard_input()) &&
                       cursor_at_row_start(width, cursor) && row_is_empty(cursor, width);
  status_line::Guard guard(busy);
  take_line_back();
  active = allowed && !over_for_good;
  return active;
}

// A console that refuses the line may have gone: that is the close event,
// handed over once the line's state is free for the handler's erase.
void show_status_line(std::span<const std::string_view> choices) {
  bool gone = false;
  {
    status_line::Guard guard(busy);
    if (!active) return;
    const DWORD error = draw(choices);
    gone = error != 0 && windows::console_gone(console_output(), error);
  }
  if (gone) windows::yield_to_close_event();
}

void end_status_line(bool for_good) {
  status_line::Guard guard(busy);
  if (for_good) over_for_good = true;
  active = false;
  take_line_back();
}

}  // namespace platform
