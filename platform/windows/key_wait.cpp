// The key test and the key wait on Windows: the console's own input device
// ("CONIN$"), whose pending events are counted and looked at with
// PeekConsoleInput, never taken. The wait reads the console's events as they
// come, holds those that are no key press and puts them all back, in their
// order, once a key press has come: the key that ends the wait stays
// pending. A read of a console that has gone fails, which no look at it does
// under an emulator (wine): that is the close event.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/console.h"

namespace platform {

namespace windows {

HANDLE console_input() {
  static const HANDLE handle = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
  return handle;
}

}  // namespace windows

namespace {

using windows::console_input;

// Presses that produce no character but have an extended key code, by the
// PC keyboard's table of extended keystrokes.
bool has_extended_code(const KEY_EVENT_RECORD& key) {
  const DWORD state = key.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool enhanced = (state & ENHANCED_KEY) != 0;
  const WORD code = key.wVirtualKeyCode;

  if (code >= VK_F1 && code <= VK_F12) return true;
  switch (code) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return false;
    default:
      break;
  }
  const bool cursor_key = code == VK_HOME || code == VK_END || code == VK_PRIOR || code == VK_NEXT ||
                          code == VK_LEFT || code == VK_RIGHT || code == VK_UP || code == VK_DOWN ||
                          code == VK_INSERT || code == VK_DELETE;
  if (cursor_key || code == VK_RETURN || code == VK_DIVIDE) {
    // The separate cursor block and the keypad's Enter and divide: every state.
    if (enhanced) return true;
    // The same keys on the numeric keypad: plain and Ctrl only.
    if (cursor_key) return !alt && (ctrl || !shift);
  }
  if (code == VK_TAB) return alt || ctrl || shift;
  // The main block: every Alt press but the backslash key, and Ctrl+2.
  if (alt) return code != VK_OEM_5;
  if (ctrl) return code == '2';
  return false;
}

bool counts_as_key_press(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT) return false;
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  if (!key.bKeyDown) return false;
  return key.uChar.UnicodeChar != 0 || has_extended_code(key);
}

}  // namespace

bool key_pending() {
  const HANDLE console = console_input();
  if (console == INVALID_HANDLE_VALUE) return false;
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(console, &count) || count == 0) return false;
  std::unique_ptr<INPUT_RECORD[]> events(new (std::nothrow) INPUT_RECORD[count]);
  if (!events) return false;
  DWORD seen = 0;
  if (!PeekConsoleInputW(console, events.get(), count, &seen)) return false;
  for (DWORD i = 0; i < seen; ++i) {
    if (counts_as_key_press(events[i])) return true;
  }
  return false;
}

void wait_for_key() {
  const HANDLE console = console_input();
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return;
  windows::pause_console_watch();  // for good: nothing reads the console after the wait
  if (key_pending()) return;
  std::vector<INPUT_RECORD> held;
  for (;;) {
    INPUT_RECORD events[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(console, events, 64, &got)) break;
    held.insert(held.end(), events, events + got);
    if (std::any_of(events, events + got, counts_as_key_press)) {
      windows::put_back_events(console, held);
      return;
    }
  }
  // No key can come from a console that has gone: it is the close event.
  windows::yield_to_close_event();
}

// The wait leaves the console's settings as it found them.
void restore_terminal() {}

}  // namespace platform
