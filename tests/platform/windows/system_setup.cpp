// The contract test's setup on Windows: the files on disk (disk_files.cpp),
// an anonymous pipe, standard output moved with SetStdHandle, and console
// events handed to the routine that the system calls, on a thread of its own as the system does (wine delivers
// neither Ctrl-Break nor the close, and a test run by ctest has no console to
// send them to). No terminal: a console of the test's own cannot be made to
// go away here.
#include <windows.h>

#include "../system_setup.h"
#include "platform/windows/console.h"

namespace test {

namespace {

platform::Handle value(HANDLE handle) { return reinterpret_cast<platform::Handle>(handle); }

template <DWORD type>
void send_event() {
  const HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD {
    platform::windows::take_event(type);
    return 0;
  }, nullptr, 0, nullptr);
  if (thread == nullptr) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace

std::optional<PipeEnds> open_pipe() {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return std::nullopt;
  return PipeEnds{value(read_end), value(write_end)};
}

std::optional<TerminalEnds> open_terminal() { return std::nullopt; }

bool has_console() {
  if (GetConsoleWindow() != nullptr) return true;
  const HANDLE input =
      CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  CloseHandle(input);
  return true;
}

std::optional<platform::Handle> replace_standard_output(platform::Handle handle) {
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(handle));
  return value(saved);
}

void restore_standard_output(platform::Handle saved) { SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(saved)); }

std::vector<SystemEvent> system_events() {
  return {
      {"CTRL_C_EVENT", send_event<CTRL_C_EVENT>, platform::ConsoleEvent::interrupt},
      {"CTRL_BREAK_EVENT", send_event<CTRL_BREAK_EVENT>, platform::ConsoleEvent::break_key},
      {"CTRL_CLOSE_EVENT", send_event<CTRL_CLOSE_EVENT>, platform::ConsoleEvent::close},
      {"CTRL_LOGOFF_EVENT", send_event<CTRL_LOGOFF_EVENT>, std::nullopt},
      {"CTRL_SHUTDOWN_EVENT", send_event<CTRL_SHUTDOWN_EVENT>, std::nullopt},
  };
}

EventDelivery event_delivery() { return EventDelivery::own_thread; }

bool interrupt_is_a_signal() { return true; }

}  // namespace test
