// The calls into the host object (Module.ulpHost) that the page or host.js
// gives the module. Waiting calls suspend the program (asyncify) while the
// page goes on, and resume it with the host's answer.
#include "platform/web/host.h"

#include <emscripten.h>

namespace {

EM_JS(void, ulp_host_write, (int fd, const char* bytes, std::size_t size), {
  Module.ulpHost.write(fd, HEAPU8.slice(bytes, bytes + size));
});

EM_JS(int, ulp_host_is_terminal, (int fd), { return Module.ulpHost.isTerminal(fd) ? 1 : 0; });

EM_ASYNC_JS(long, ulp_host_read, (char* buffer, std::size_t room), {
  const got = await Module.ulpHost.read(room);
  if (got === null) return -1;
  HEAPU8.set(got, buffer);
  return got.length;
});

EM_JS(int, ulp_host_key_pending, (), { return Module.ulpHost.keyPending() ? 1 : 0; });

EM_ASYNC_JS(void, ulp_host_wait_for_key, (), { await Module.ulpHost.waitForKey(); });

EM_JS(void, ulp_host_leave_key_wait, (), { Module.ulpHost.leaveKeyWait(); });

EM_JS(int, ulp_host_columns, (), { return Module.ulpHost.columns ? Module.ulpHost.columns() : 0; });

EM_JS(int, ulp_host_typed_ahead, (), { return Module.ulpHost.typedAhead && Module.ulpHost.typedAhead() ? 1 : 0; });

EM_JS(int, ulp_host_take_event, (), {
  const event = Module.ulpHost.takeEvent();
  return event === null || event === undefined ? -1 : event;
});

EM_ASYNC_JS(void, ulp_host_yield, (), { await new Promise(resolve => setTimeout(resolve, 0)); });

EM_JS(double, ulp_host_file_space, (), { return Module.ulpHost.fileSpace(); });

EM_JS(void, ulp_host_file_begin, (const char* name), { Module.ulpHost.fileBegin(UTF8ToString(name)); });

EM_JS(void, ulp_host_file_part, (const char* bytes, std::size_t size), {
  Module.ulpHost.filePart(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, ulp_host_file_end, (), { Module.ulpHost.fileEnd(); });

// The program is suspended on a promise that never settles: nothing of it
// runs again, and nothing is thrown through the page.
EM_ASYNC_JS(void, ulp_host_exit, (int status), {
  Module.ulpHost.exit(status);
  await new Promise(() => {});
});

// The stack of a JavaScript error names each WebAssembly frame with its
// function index and its byte offset in the module.
EM_JS(std::size_t, ulp_host_capture_frames, (std::uint32_t* offsets, std::size_t room, int* complete), {
  const limit = Error.stackTraceLimit;
  Error.stackTraceLimit = 4096;
  const lines = new Error().stack.split('\n');
  Error.stackTraceLimit = limit;
  let count = 0;
  let skipped = false;
  for (const line of lines) {
    const frame = /wasm-function.[0-9]+.:0x([0-9a-fA-F]+)/.exec(line);
    if (!frame) continue;
    if (!skipped) {  // the frame of host_capture_frames itself
      skipped = true;
      continue;
    }
    if (count === room) break;
    HEAPU32[(offsets >> 2) + count] = parseInt(frame[1], 16);
    ++count;
  }
  HEAP32[complete >> 2] = lines.length < 4096 && count < room ? 1 : 0;
  return count;
});

}  // namespace

namespace platform::web {

void host_write(int fd, const char* bytes, std::size_t size) { ulp_host_write(fd, bytes, size); }
bool host_is_terminal(int fd) { return ulp_host_is_terminal(fd) != 0; }
long host_read(char* buffer, std::size_t room) { return ulp_host_read(buffer, room); }
bool host_key_pending() { return ulp_host_key_pending() != 0; }
void host_wait_for_key() { ulp_host_wait_for_key(); }
void host_leave_key_wait() { ulp_host_leave_key_wait(); }
int host_columns() { return ulp_host_columns(); }
bool host_typed_ahead() { return ulp_host_typed_ahead() != 0; }
int host_take_event() { return ulp_host_take_event(); }
void host_yield() { ulp_host_yield(); }
std::size_t host_file_space() { return static_cast<std::size_t>(ulp_host_file_space()); }
void host_file_begin(const char* name) { ulp_host_file_begin(name); }
void host_file_part(const char* bytes, std::size_t size) { ulp_host_file_part(bytes, size); }
void host_file_end() { ulp_host_file_end(); }

void host_exit(int status) {
  ulp_host_exit(status);
  for (;;) ulp_host_exit(status);  // not reached
}

[[gnu::noinline]] std::size_t host_capture_frames(std::uint32_t* offsets, std::size_t room, bool* complete) {
  int reached = 0;
  const std::size_t count = ulp_host_capture_frames(offsets, room, &reached);
  *complete = reached != 0;
  return count;
}

}  // namespace platform::web
