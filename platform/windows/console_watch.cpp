// The watch of the console's input, for a console that goes away while the
// program does not read it (during a table, between prompts), where the
// system does not tell of it. The system
// tells of a closed console window with the close event; a console that an
// emulator keeps for a terminal (wine) says nothing when the terminal hangs
// up, answers every question as before and takes every write, but fails a
// read of its input that has to wait. So, while the program does not read
// the console, a thread of ours reads it: on a console that has gone its read
// fails at once, and the close event follows. What it reads it holds, in its
// order, and puts back into the queue before the program's next read (the
// program reads nothing meanwhile), so nothing typed is lost or reordered.
//
// Before the program reads the console (or waits for a key) the watch lets
// go of it: a read of the watch still under way is ended by an event of our
// own (a menu event, which every reader of a console ignores), which the
// watch drops, so that only one read is ever under way (the emulator's
// console serves one at a time).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/windows/console.h"

namespace platform::windows {

namespace {

// The command of the menu event that ends the watch's read.
constexpr UINT wake_command = 0x554C5057;

std::mutex watch_mutex;
std::condition_variable watch_changed;
HANDLE watched = INVALID_HANDLE_VALUE;
bool paused = false;   // the program reads the console, or waits for a key
bool reading = false;  // the watch reads (and holds what it read)

bool is_wake_up(const INPUT_RECORD& event) {
  return event.EventType == MENU_EVENT && event.Event.MenuEvent.dwCommandId == wake_command;
}

// The events the console has or, when it has none, the next ones, appended
// to `held`; false when the console fails.
bool read_events(std::vector<INPUT_RECORD>& held) {
  INPUT_RECORD events[64];
  DWORD got = 0;
  if (!ReadConsoleInputW(watched, events, 64, &got)) return false;
  held.insert(held.end(), events, events + got);
  return true;
}

// Reads until the wake-up comes, and then what came after it too; false
// when the console fails.
bool read_until_woken(std::vector<INPUT_RECORD>& held) {
  for (std::size_t looked_at = 0;; looked_at = held.size()) {
    if (!read_events(held)) return false;
    if (std::any_of(held.begin() + static_cast<std::ptrdiff_t>(looked_at), held.end(), is_wake_up)) break;
  }
  for (DWORD count = 0; GetNumberOfConsoleInputEvents(watched, &count) && count != 0;) {
    if (!read_events(held)) return false;
  }
  return true;
}

void watch() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(watch_mutex);
      watch_changed.wait(lock, [] { return !paused; });
      reading = true;
    }
    std::vector<INPUT_RECORD> held;
    const bool alive = read_until_woken(held);
    std::erase_if(held, is_wake_up);
    put_back_events(watched, held);
    {
      const std::lock_guard<std::mutex> lock(watch_mutex);
      reading = false;
      watch_changed.notify_all();
    }
    if (!alive) {
      yield_to_close_event();
      return;
    }
  }
}

}  // namespace

void put_back_events(HANDLE console, std::span<const INPUT_RECORD> events) {
  for (std::size_t at = 0; at < events.size();) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(events.size() - at);
    if (!WriteConsoleInputW(console, events.data() + at, count, &written) || written == 0) break;
    at += written;
  }
}

// A console of the system tells of its end with the close event, and its
// input queue is left alone; only a console that an emulator keeps for a
// terminal (wine, which its ntdll says) can go away without a word.
static bool console_may_go_silently() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void start_console_watch(HANDLE console) {
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode) || !console_may_go_silently()) return;
  watched = console;
  std::thread(watch).detach();
}

void pause_console_watch() {
  if (watched == INVALID_HANDLE_VALUE) return;
  std::unique_lock<std::mutex> lock(watch_mutex);
  paused = true;
  if (!reading) return;
  INPUT_RECORD wake_up{};
  wake_up.EventType = MENU_EVENT;
  wake_up.Event.MenuEvent.dwCommandId = wake_command;
  DWORD written = 0;
  // The watch's read ends with the wake-up, or fails: either way the watch
  // lets go. A console that does not take the wake-up has gone, and fails
  // the read soon; two seconds cover a loaded machine.
  if (WriteConsoleInputW(watched, &wake_up, 1, &written) && written == 1) {
    watch_changed.wait(lock, [] { return !reading; });
  } else {
    watch_changed.wait_for(lock, std::chrono::seconds(2), [] { return !reading; });
  }
}

void resume_console_watch() {
  if (watched == INVALID_HANDLE_VALUE) return;
  std::lock_guard<std::mutex> lock(watch_mutex);
  paused = false;
  watch_changed.notify_all();
}

}  // namespace platform::windows
