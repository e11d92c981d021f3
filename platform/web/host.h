// Internal to the web implementation: the host beneath the platform layer.
// The page (or, under Node.js, host.js's own stand-in) gives the module a
// host object, Module.ulpHost: the terminal, the typed lines, the console
// events, the end of the run and the results files it is handed. These are
// the calls into it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::web {

// Hands `size` bytes to the terminal (fd 1 or 2).
void host_write(int fd, const char* bytes, std::size_t size);
bool host_is_terminal(int fd);

// Waits for typed input and copies at most `room` bytes of it, never past a
// line end. Returns the count; 0 at the end of input; -1 when a console
// event came instead.
long host_read(char* buffer, std::size_t room);

// The key wait: whether a key press is pending; waiting for one (or for an
// event); the terminal's line mode back.
bool host_key_pending();
void host_wait_for_key();
void host_leave_key_wait();

// The terminal's width in columns (0 when unknown), and whether something
// was typed that the program has not read yet (its echo moved the cursor).
int host_columns();
bool host_typed_ahead();

// The next console event the host has seen, or -1.
int host_take_event();
// Lets the page run (its keys, its drawing) for a moment.
void host_yield();

// The bytes the in-memory file system may hold in all.
std::size_t host_file_space();
// A results file handed to the page: its name, then its bytes in parts.
void host_file_begin(const char* name);
void host_file_part(const char* bytes, std::size_t size);
void host_file_end();

// The run has ended with `status`: the host is told, and the module never
// runs again (it waits for nothing, for ever).
[[noreturn]] void host_exit(int status);

// The code offsets of the module's frames on the stack now, innermost first
// (the frames of this call and of the host left out); the count stored.
// `complete` tells whether the outermost frame was reached.
std::size_t host_capture_frames(std::uint32_t* offsets, std::size_t room, bool* complete);

}  // namespace platform::web
