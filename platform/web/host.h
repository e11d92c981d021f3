// Internal to the web implementation: the host beneath the platform layer.
// The page's program worker (or, under Node.js, host.js's own stand-in)
// gives the module a host object, Module.ulpHost: the terminal, the typed
// lines, the console events, the end of the run and the results files it is
// handed. These are the calls into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::web {

// Hands `size` bytes to the terminal (fd 1 or 2).
void host_write(int fd, const char* bytes, std::size_t size);
bool host_is_terminal(int fd);

// Waits for the next typed line and copies at most `room` bytes of it,
// never past its line end (the host echoes a line when it is first read
// from). Returns the count; 0 at the end of input; -1 when a console event
// came instead.
long host_read(char* buffer, std::size_t room);

// The key wait: whether a key press is pending; waiting for one (or for an
// event); the terminal's line mode back.
bool host_key_pending();
void host_wait_for_key();
void host_leave_key_wait();

// The terminal's width in columns (0 when unknown).
int host_columns();
// The status line: `text` shown below everything on the terminal, in place
// of the one shown; empty: none. The host takes it back before anything else
// reaches the terminal, and draws it again after.
void host_status_line(std::string_view text);

// A table of `rows` rows begins on the results file.
void host_table_begins(std::int64_t rows);
// The table begun will not fit: it needs about `bytes` in all, and the files
// may hold `space`.
void host_table_will_not_fit(std::int64_t rows, double bytes, double space);

// The name of the next console event the host has seen, in `name`; false
// when there is none.
bool host_take_event(std::string& name);
// An event whose name is none of the table's (console_events.cpp): the host
// is told that it was refused.
void host_refuse_event(std::string_view name);
// Lets the host run (its messages, its events) for a moment.
void host_yield();

// The bytes the in-memory file system may hold in all.
std::size_t host_file_space();
// A results file handed to the page: its name, then its bytes in parts (a
// view of the module's memory, during the call only; or the first `size`
// bytes of a block the host keeps), then its end.
void host_file_begin(const char* name);
void host_file_part(const char* bytes, std::size_t size);
void host_file_kept_part(int file, std::size_t block, std::size_t size);
void host_file_end();

// Blocks of a file (numbered from 1) kept by the host outside the module's
// memory, when it can (see memory_files.cpp): kept, read where they are,
// given back (and no longer kept), and forgotten from a block on.
bool host_keeps_blocks();
void host_keep_block(int file, std::size_t block, const char* bytes, std::size_t size);
void host_read_kept_block(int file, std::size_t block, std::size_t offset, char* bytes, std::size_t count);
void host_give_block_back(int file, std::size_t block, char* bytes, std::size_t size);
void host_forget_blocks(int file, std::size_t from_block);

// The run ends with `status`: told at once, before the results files are
// handed over (which may take a while); then, with the files handed over,
// the end itself: the module never runs again (it waits for nothing, for
// ever).
void host_run_ends(int status);
[[noreturn]] void host_exit(int status);

// The code offsets of the module's frames on the stack now, innermost first
// (the frames of this call and of the host left out); the count stored.
// `complete` tells whether the outermost frame was reached.
std::size_t host_capture_frames(std::uint32_t* offsets, std::size_t room, bool* complete);

}  // namespace platform::web
