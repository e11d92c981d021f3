// Console events on Windows: SetConsoleCtrlHandler. Ctrl-C is the
// interrupt, Ctrl-Break the break key, the console going away (its window
// closed) the close; the system calls the routine on a thread of its own.
// Log-off and shut-down (events 5 and 6) are passed on to the system's
// default without reaching the handler: the session ends, console and all.
//
// A console can also go away without the system's close event reaching the
// process (the terminal behind an emulated console hangs up), or a read or
// write can learn of it before the event's thread has begun: the stream or
// the key wait that meets the gone console hands the close event to the
// handler itself (yield_to_close_event).
#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <new>

#include "platform/platform.h"
#include "platform/windows/console.h"

namespace platform {

namespace {

ConsoleEventHandler event_handler = nullptr;

// Set on a thread while it handles an event: the handler's own writes go on
// whatever happens to the console, and its sleep means it has yielded.
thread_local bool handling_event = false;
// The handler has left the end of the run to another thread (one that was
// ending it already) and sleeps: it will not end the process.
std::atomic<bool> handler_yielded{false};

DWORD WINAPI raise_close_event(void*) {
  windows::take_event(CTRL_CLOSE_EVENT);
  return 0;
}

// The standard input and output, when they were consoles at the start.
HANDLE console_streams[2] = {nullptr, nullptr};

// Up to two seconds: a loaded machine's console answers well within that.
constexpr DWORD probe_limit_ms = 2000;

struct InputProbe {
  HANDLE console;
  INPUT_RECORD event;
  DWORD taken;
  BOOL read;
};

DWORD WINAPI probe_input(void* data) {
  auto* probe = static_cast<InputProbe*>(data);
  probe->read = ReadConsoleInputW(probe->console, &probe->event, 1, &probe->taken);
  return 0;
}

}  // namespace

// A failure to install leaves the system's default handling.
void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  const HANDLE streams[2] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)};
  for (int i = 0; i < 2; ++i) {
    if (is_terminal(reinterpret_cast<Handle>(streams[i]))) console_streams[i] = streams[i];
  }
  SetConsoleCtrlHandler(windows::take_event, TRUE);
  windows::start_console_watch(windows::console_input());
}

// The C runtime's disposition of SIGINT (the interrupt) or SIGBREAK (the break
// key). The runtime has no query of its own: the disposition is read by
// setting the default and putting the one found back at once. The default
// action and "ignore" both leave the event to the runtime.
bool event_has_own_handler(ConsoleEvent event) {
  if (event != ConsoleEvent::interrupt && event != ConsoleEvent::break_key) return false;
  const int signal_number = event == ConsoleEvent::interrupt ? SIGINT : SIGBREAK;
  const auto current = std::signal(signal_number, SIG_DFL);
  if (current == SIG_ERR) return false;
  std::signal(signal_number, current);
  return current != SIG_DFL && current != SIG_IGN;
}

namespace windows {

BOOL WINAPI take_event(DWORD type) {
  ConsoleEvent event{};
  switch (type) {
    case CTRL_C_EVENT:
      event = ConsoleEvent::interrupt;
      break;
    case CTRL_BREAK_EVENT:
      event = ConsoleEvent::break_key;
      break;
    case CTRL_CLOSE_EVENT:
      event = ConsoleEvent::close;
      break;
    default:
      return FALSE;
  }
  handling_event = true;
  const bool taken = event_handler != nullptr && event_handler(event);
  handling_event = false;
  return taken ? TRUE : FALSE;
}

bool started_as_console(HANDLE handle) {
  return handle != nullptr && (handle == console_streams[0] || handle == console_streams[1]);
}

bool console_gone(HANDLE console, DWORD error) {
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return true;
  return error == ERROR_NOT_READY || error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_INVALID_HANDLE;
}

bool console_input_gone(HANDLE console) {
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return true;
  // The probe stays with a thread that still waits for an event: it may
  // write into it until the process ends.
  auto* probe = new (std::nothrow) InputProbe{console, {}, 0, FALSE};
  if (probe == nullptr) return false;
  const HANDLE thread = CreateThread(nullptr, 0, probe_input, probe, 0, nullptr);
  if (thread == nullptr) {
    delete probe;
    return false;
  }
  const bool answered = WaitForSingleObject(thread, probe_limit_ms) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!answered) return false;  // a console that waits for its next event
  const bool gone = !probe->read;
  DWORD written = 0;
  if (probe->read && probe->taken == 1) WriteConsoleInputW(console, &probe->event, 1, &written);
  delete probe;
  return gone;
}

// Raised once: a second hand-over finds the handler at work, and a close
// event that the system sends as well meets a run that is ending already.
// The handler reports, closes the units and ends the process: a few
// milliseconds. Two seconds cover a loaded machine.
void yield_to_close_event() {
  if (handling_event || event_handler == nullptr) return;
  static std::once_flag raised;
  std::call_once(raised, [] {
    const HANDLE thread = CreateThread(nullptr, 0, raise_close_event, nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
  });
  for (int waited = 0; waited < 200 && !handler_yielded.load(); ++waited) Sleep(10);
}

void note_sleeping_forever() {
  if (handling_event) handler_yielded.store(true);
}

}  // namespace windows

}  // namespace platform
