// The calls into the host object (Module.ulpHost) that the page's program
// worker or host.js gives the module. Waiting calls suspend the program
// (asyncify) while the host goes on, and resume it with the host's answer.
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

EM_JS(void, ulp_host_status_line, (const char* text, std::size_t size), {
  Module.ulpHost.statusLine(UTF8ToString(text, size));
});

EM_JS(void, ulp_host_table_begins, (double rows), { Module.ulpHost.tableBegins(rows); });

EM_JS(void, ulp_host_table_will_not_fit, (double rows, double bytes, double space), {
  Module.ulpHost.tableWillNotFit(rows, bytes, space);
});

// The event's name in `buffer` (cut at `room` bytes); its length, or -1.
EM_JS(int, ulp_host_take_event, (char* buffer, int room), {
  const event = Module.ulpHost.takeEvent();
  if (event === null || event === undefined) return -1;
  const name = String(event);
  stringToUTF8(name, buffer, room);
  return Math.min(lengthBytesUTF8(name), room - 1);
});

EM_JS(void, ulp_host_refuse_event, (const char* name, std::size_t size), {
  Module.ulpHost.refuseEvent(UTF8ToString(name, size));
});

// A moment for the worker's messages: a message to itself, which runs after
// those already waiting (a timer would wait at least 4 ms once nested).
EM_ASYNC_JS(void, ulp_host_yield, (), {
  if (Module.ulpHost.yield) await Module.ulpHost.yield();
  else await new Promise(resolve => setTimeout(resolve, 0));
});

EM_JS(double, ulp_host_file_space, (), { return Module.ulpHost.fileSpace(); });

EM_JS(void, ulp_host_file_begin, (const char* name), { Module.ulpHost.fileBegin(UTF8ToString(name)); });

// A view of the module's memory, valid during the call only.
EM_JS(void, ulp_host_file_part, (const char* bytes, std::size_t size), {
  Module.ulpHost.filePart(HEAPU8.subarray(bytes, bytes + size));
});

EM_JS(void, ulp_host_file_kept_part, (int file, std::size_t block, std::size_t size), {
  Module.ulpHost.fileKeptPart(file, block, size);
});

EM_JS(void, ulp_host_file_end, (), { Module.ulpHost.fileEnd(); });

EM_JS(int, ulp_host_keeps_blocks, (), { return Module.ulpHost.keepBlock ? 1 : 0; });

EM_JS(void, ulp_host_keep_block, (int file, std::size_t block, const char* bytes, std::size_t size), {
  Module.ulpHost.keepBlock(file, block, HEAPU8.subarray(bytes, bytes + size));
});

// The host answers with the bytes, which are copied here.
EM_JS(void, ulp_host_read_kept_block, (int file, std::size_t block, std::size_t offset, char* bytes, std::size_t count), {
  HEAPU8.set(Module.ulpHost.readKeptBlock(file, block, offset, count), bytes);
});

EM_JS(void, ulp_host_give_block_back, (int file, std::size_t block, char* bytes, std::size_t size), {
  HEAPU8.set(Module.ulpHost.giveBlockBack(file, block, size), bytes);
});

EM_JS(void, ulp_host_forget_blocks, (int file, std::size_t from_block), {
  Module.ulpHost.forgetBlocks(file, from_block);
});

EM_JS(void, ulp_host_run_ends, (int status), { Module.ulpHost.runEnds(status); });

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
void host_status_line(std::string_view text) { ulp_host_status_line(text.data(), text.size()); }
void host_table_begins(std::int64_t rows) { ulp_host_table_begins(static_cast<double>(rows)); }
void host_table_will_not_fit(std::int64_t rows, double bytes, double space) {
  ulp_host_table_will_not_fit(static_cast<double>(rows), bytes, space);
}

bool host_take_event(std::string& name) {
  char buffer[64];
  const int length = ulp_host_take_event(buffer, sizeof buffer);
  if (length < 0) return false;
  name.assign(buffer, static_cast<std::size_t>(length));
  return true;
}

void host_refuse_event(std::string_view name) { ulp_host_refuse_event(name.data(), name.size()); }
void host_yield() { ulp_host_yield(); }
std::size_t host_file_space() { return static_cast<std::size_t>(ulp_host_file_space()); }
void host_file_begin(const char* name) { ulp_host_file_begin(name); }
void host_file_part(const char* bytes, std::size_t size) { ulp_host_file_part(bytes, size); }
void host_file_kept_part(int file, std::size_t block, std::size_t size) { ulp_host_file_kept_part(file, block, size); }
void host_file_end() { ulp_host_file_end(); }

bool host_keeps_blocks() { return ulp_host_keeps_blocks() != 0; }
void host_keep_block(int file, std::size_t block, const char* bytes, std::size_t size) {
  ulp_host_keep_block(file, block, bytes, size);
}
void host_read_kept_block(int file, std::size_t block, std::size_t offset, char* bytes, std::size_t count) {
  ulp_host_read_kept_block(file, block, offset, bytes, count);
}
void host_give_block_back(int file, std::size_t block, char* bytes, std::size_t size) {
  ulp_host_give_block_back(file, block, bytes, size);
}
void host_forget_blocks(int file, std::size_t from_block) { ulp_host_forget_blocks(file, from_block); }

void host_run_ends(int status) { ulp_host_run_ends(status); }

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
