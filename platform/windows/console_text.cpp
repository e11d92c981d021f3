// The console read and written in its own characters: ReadConsoleW and
// WriteConsoleW, whatever the console's code page, with the program's text
// (text.h) on the other side. A name typed in any script arrives whole and is
// shown back as it was typed.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/windows/console.h"
#include "platform/windows/text.h"

namespace platform::windows {

namespace {

// What a read of the console gave beyond the room of its caller, for the next
// read; and the first half of a character (a high surrogate) that a read
// ended with, whose second half the next read brings.
std::string read_ahead;
wchar_t first_half = 0;

constexpr DWORD read_chunk = 1024;  // characters per ReadConsoleW

bool is_first_half(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

ReadResult give_read_ahead(char* buffer, std::size_t room) {
  const std::size_t count = std::min(room, read_ahead.size());
  read_ahead.copy(buffer, count);
  read_ahead.erase(0, count);
  return {count, 0, false};
}

// The characters of a read, as the program's text, after what a first half
// left; a first half at the end waits for the next read.
void take_characters(const wchar_t* characters, DWORD count) {
  std::wstring wide;
  if (first_half != 0) wide.push_back(std::exchange(first_half, 0));
  wide.append(characters, count);
  if (!wide.empty() && is_first_half(wide.back())) {
    first_half = wide.back();
    wide.pop_back();
  }
  read_ahead += from_wide(wide);
}

// A read that took nothing: the end-of-input key (Ctrl-Z) at the start of a
// line, or a console whose terminal has gone (an emulator's console then ends
// every read), which is the close event.
ReadResult nothing_read(HANDLE console) {
  if (started_as_console(console) && console_input_gone(console)) yield_to_close_event();
  return {0, 0, false};
}

ReadResult read_failed(HANDLE console, DWORD error) {
  if (error == ERROR_OPERATION_ABORTED) {
    // The read was cut short by the interrupt key: the event's handler is
    // about to end the run on its own thread. Give it the time; if the run
    // goes on after all, the read fails.
    Sleep(1000);
    return {0, static_cast<ErrorCode>(error), false};
  }
  // A console that has gone away (its terminal hung up during the read, say)
  // is the close event, not a failure of the read.
  if (started_as_console(console) && console_gone(console, error)) yield_to_close_event();
  return {0, static_cast<ErrorCode>(error), false};
}

// An interrupted read is not retried here: the interrupt key ends the run.
ReadResult read_characters(HANDLE console, char* buffer, std::size_t room) {
  wchar_t characters[read_chunk];
  DWORD got = 0;
  SetLastError(ERROR_SUCCESS);
  const BOOL done = ReadConsoleW(console, characters, read_chunk, &got, nullptr);
  const DWORD error = GetLastError();
  // A read cut short by the interrupt key may still report success.
  if (!done || (error == ERROR_OPERATION_ABORTED && got == 0)) return read_failed(console, error);
  // The end-of-input key (Ctrl-Z) typed at the start of a line.
  if (got != 0 && characters[0] == L'\x1a') return {0, 0, false};
  if (got == 0) return nothing_read(console);
  take_characters(characters, got);
  if (read_ahead.empty()) return read_characters(console, buffer, room);  // half a character alone
  return give_read_ahead(buffer, room);
}

}  // namespace

// The watch of the console lets go of it for the read.
ReadResult read_console(HANDLE console, char* buffer, std::size_t room) {
  if (!read_ahead.empty()) return give_read_ahead(buffer, room);
  pause_console_watch();
  const ReadResult result = read_characters(console, buffer, room);
  resume_console_watch();
  return result;
}

WriteResult write_console(HANDLE console, std::string_view text) {
  const std::wstring wide = to_wide(text);
  std::size_t at = 0;
  while (at < wide.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 1u << 15));
    DWORD done = 0;
    if (!WriteConsoleW(console, wide.data() + at, wanted, &done, nullptr)) {
      const DWORD error = GetLastError();
      // A console that has gone away is the close event. The error stream is
      // left out (it is not one of the consoles looked at): whoever writes a
      // report there is ending the run already.
      if (started_as_console(console) && console_gone(console, error)) yield_to_close_event();
      return {0, static_cast<ErrorCode>(error)};
    }
    if (done == 0) return {0, ERROR_WRITE_FAULT};
    at += done;
  }
  return {text.size(), 0};
}

}  // namespace platform::windows
