// Standard streams and files on Windows: the standard handles with ReadFile
// and WriteFile, nothing buffered, bytes unchanged (no text-mode translation
// anywhere on this path); a console in its own characters (console_text.cpp).
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/console.h"
#include "platform/windows/handles.h"
#include "platform/windows/text.h"

namespace platform {

Handle standard_input() { return handle_value(GetStdHandle(STD_INPUT_HANDLE)); }
Handle standard_output() { return handle_value(GetStdHandle(STD_OUTPUT_HANDLE)); }
Handle standard_error() { return handle_value(GetStdHandle(STD_ERROR_HANDLE)); }

// The system's own text, which ends with its own CR LF.
std::string describe_error(ErrorCode code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string description = length != 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  if (description.empty()) description = "Unknown error " + std::to_string(static_cast<DWORD>(code)) + "\r\n";
  return description;
}

// What goes to a console goes in characters (console_text.cpp).
WriteResult write_all(Handle handle, std::string_view bytes) {
  if (windows::is_console_output(win_handle(handle))) return windows::write_console(win_handle(handle), bytes);
  WriteResult result;
  while (result.written < bytes.size()) {
    const std::size_t rest = bytes.size() - result.written;
    const DWORD wanted = rest > (1u << 30) ? (1u << 30) : static_cast<DWORD>(rest);
    DWORD done = 0;
    if (!WriteFile(win_handle(handle), bytes.data() + result.written, wanted, &done, nullptr)) {
      result.error = static_cast<ErrorCode>(GetLastError());
      break;
    }
    if (done == 0) {
      result.error = ERROR_DISK_FULL;
      break;
    }
    result.written += done;
  }
  return result;
}

bool is_disk_file(Handle handle) { return GetFileType(win_handle(handle)) == FILE_TYPE_DISK; }

bool is_terminal(Handle handle) {
  DWORD mode = 0;
  return GetFileType(win_handle(handle)) == FILE_TYPE_CHAR && GetConsoleMode(win_handle(handle), &mode);
}

ErrorCode cut_here(Handle handle) {
  if (!SetEndOfFile(win_handle(handle))) return static_cast<ErrorCode>(GetLastError());
  return 0;
}

ErrorCode cut_back(Handle handle, std::size_t bytes) {
  LARGE_INTEGER move;
  move.QuadPart = -static_cast<LONGLONG>(bytes);
  if (!SetFilePointerEx(win_handle(handle), move, nullptr, FILE_CURRENT) || !SetEndOfFile(win_handle(handle)))
    return static_cast<ErrorCode>(GetLastError());
  return 0;
}

ErrorCode close(Handle handle) {
  if (!CloseHandle(win_handle(handle))) return static_cast<ErrorCode>(GetLastError());
  return 0;
}

// A console is read in its own characters (console_text.cpp).
ReadResult read(Handle handle, char* buffer, std::size_t room) {
  if (is_terminal(handle)) return windows::read_console(win_handle(handle), buffer, room);
  const DWORD wanted = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
  DWORD got = 0;
  if (ReadFile(win_handle(handle), buffer, wanted, &got, nullptr)) return {got, 0, false};
  const DWORD error = GetLastError();
  // The writing end of a pipe has gone: the stream has ended.
  const bool ended = error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_PIPE_NOT_CONNECTED;
  return {0, static_cast<ErrorCode>(error), ended};
}

bool seek_back(Handle handle, std::size_t bytes) {
  LARGE_INTEGER move;
  move.QuadPart = -static_cast<LONGLONG>(bytes);
  return SetFilePointerEx(win_handle(handle), move, nullptr, FILE_CURRENT) != 0;
}

}  // namespace platform
