// The one interface to the operating system. Everything the program needs of
// the system goes through here: the standard streams and the results file,
// the console's own keyboard for the final key wait, the status line of a
// long table, console events, processor faults, the frames of the current
// thread, the text of a system error, and the end of the process. One
// implementation per system lives in its own folder (posix/, windows/, web/);
// nothing above this layer includes a system header.
//
// Failures come back as values; this layer never reports anything itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A stream or file of the system: a descriptor, or a handle.
using Handle = std::intptr_t;
inline constexpr Handle no_handle = -1;

// The system's code of a failure (errno, or the last error); 0 for none.
using ErrorCode = std::int32_t;

Handle standard_input();
Handle standard_output();
Handle standard_error();

// The platform error line's text for `code`: the system's own description,
// ended by its own line end.
std::string describe_error(ErrorCode code);

// ---- Writing -------------------------------------------------------------

struct WriteResult {
  std::size_t written = 0;  // bytes that reached the file
  ErrorCode error = 0;      // why the rest did not; 0 when all did
};

// Hands all of `bytes` to the system, going on after a short or interrupted
// write; stops at the first failure (a write that takes nothing and reports
// nothing counts as a full medium; a write past the file-size limit, or to a
// pipe whose reader has gone, fails like any other). A write to a console
// that has gone away (not the error stream's) is the close event first (see
// the console events).
WriteResult write_all(Handle handle, std::string_view bytes);

// ---- Files ---------------------------------------------------------------

// A disk file, as against a terminal, a device or a pipe.
bool is_disk_file(Handle handle);
// Whether `handle` is an interactive terminal (console).
bool is_terminal(Handle handle);

// Cuts the file at its current position.
ErrorCode cut_here(Handle handle);
// Cuts the file `bytes` before its current position and moves there: the
// mend after a record that reached the file only in part.
ErrorCode cut_back(Handle handle, std::size_t bytes);

// The end of the run's last word on a file that the thread of the program's
// statements may still be writing (stuck in a write to a slow disk, say): a
// file longer than `size` bytes is cut to `size`. Where the system lets it
// (POSIX), a write under way on `handle` is waited for first, and nothing
// written through `handle` from then on reaches the file; elsewhere a write
// of that thread may still land. The handle is then only to be closed.
ErrorCode cut_for_good(Handle handle, std::uint64_t size);

ErrorCode close(Handle handle);

// `name` resolved against the current directory; empty when that fails.
std::string absolute_name(const std::string& name);

// Opening the results file: for reading and writing, created when missing and
// kept when present, others allowed to read it but not to write it while it
// is open. Access denied or a write-protected medium: again for reading only.
// A sharing conflict (another writer holds it): again for reading only,
// letting that writer write.
enum class OpenFailure {
  none,
  not_found,       // the file or a directory of its path does not exist
  access_denied,   // also a write-protected medium
  bad_name,        // malformed for the file system, too long
  no_device,       // no such drive or device
  too_many_files,
  other,           // anything else: `error` is worth showing
};
struct OpenResult {
  Handle handle = no_handle;
  bool read_only = false;
  OpenFailure failure = OpenFailure::none;
  ErrorCode error = 0;
};
OpenResult open_results_file(const std::string& name);

// A table of `rows` rows is being written to the results file, `done` of
// them so far: told as it begins (0 done) and once more a few thousand rows
// in. Where the files' room is bounded (the page keeps them in its memory),
// the user is told at once when the table will not fit; elsewhere nothing
// happens.
void note_table_rows(std::int64_t done, std::int64_t rows);

// ---- Standard input ------------------------------------------------------

// How much one read may take without passing the end of a line.
enum class InputKind {
  disk_file,  // a block; what lies beyond the line is given back with seek_back
  terminal,   // a block: a terminal in line mode delivers at most one line
  other,      // pipes and devices: one byte at a time
};
inline InputKind input_kind(Handle handle) {
  if (is_disk_file(handle)) return InputKind::disk_file;
  if (is_terminal(handle)) return InputKind::terminal;
  return InputKind::other;
}

struct ReadResult {
  std::size_t count = 0;        // 0 with no error: the end of the input
  ErrorCode error = 0;
  bool end_of_stream = false;   // the error says the other end has gone
};
// Reads at most `room` bytes; an interrupted read is tried again. A read
// from a console that has gone away is the close event first, as a write is.
ReadResult read(Handle handle, char* buffer, std::size_t room);
// Moves a disk file's position `bytes` back; false when it cannot.
bool seek_back(Handle handle, std::size_t bytes);

// ---- The console's keyboard ----------------------------------------------
// The console's own input (not standard input, which may be redirected). A
// key is seen without being read: the key that ends the wait stays pending.

// True when a key press is waiting. Never waits, never reads.
bool key_pending();
// Returns once a key press is pending, at once when there is no console. The
// process sleeps meanwhile; the console's settings are back on return, and
// whenever job control stops the process meanwhile. A console that goes away
// during the wait is the close event.
void wait_for_key();
// Gives the console back the settings the wait found, if the wait changed
// them. Called at every end of the run, from any thread; no later wait
// changes the settings again.
void restore_terminal();

// ---- The status line -----------------------------------------------------
// One transient line of text on the console, below everything the program
// has written, which can always be taken back exactly: afterwards the screen
// holds what it would hold had the line never been shown. It is shown only
// where that holds: standard output and standard input are the console, the
// console can take a line back (a terminal that says it is "dumb", or says
// nothing, cannot), the cursor is known to stand at the start of an empty
// line, and the process has the console (it is not a background job). The
// text never reaches the console's last column, so it never wraps; a console
// narrower than `status_line_min_columns` shows none. Every operation may be
// called from any thread.

inline constexpr int status_line_min_columns = 20;

// Begins a status line below the output so far: true when one may be shown.
// The cursor is known to stand at the start of an empty line when the last
// thing on the console was an answer read after its prompt was shown, echoed
// with its own line end (an answer already waiting as its prompt was written
// was echoed before the prompt, which then stands on the cursor's line).
bool begin_status_line();
// Shows the first of `choices` that fits the console's width as it is now,
// in place of the line shown; none when none fits, or while the process does
// not have the console (the line shown is then taken back).
void show_status_line(std::span<const std::string_view> choices);
// Takes the line back if one is shown; the cursor is where it stood at the
// begin. `for_good`: no line is shown again in this run (the run ends, or a
// report is about to be written).
void end_status_line(bool for_good = false);

// ---- Console events ------------------------------------------------------
// The events by their numbers, which the diagnostics and the exit statuses
// use.
enum class ConsoleEvent : int {
  interrupt = 0,  // the interrupt key (Ctrl-C)
  break_key = 1,  // the break key (Ctrl-Break; Ctrl-\ at a POSIX terminal)
  close = 2,      // the console goes away: its window closed, its terminal hung up
  // A request from outside to end this process alone (POSIX: SIGTERM), which
  // the handler may answer before passing it on. Not the end of a whole
  // session (Windows' event 6 among them), which never reaches the handler.
  shut_down = 6,
};
// The handler runs on a thread of its own, never on one of the program's, and
// returns true when it has taken the event (for the interrupt and break keys
// and the close, it ends the run). Returning false passes the event on; for
// `shut_down` the system's default action then ends the process, silently
// and with the system's own status.
//
// An event that a system does not have never comes (no console: no keys and
// no close). No other event reaches the handler: where a system tells a
// process of the user's log-off or of its own shut-down as it ends the whole
// session, console and all (Windows: events 5 and 6), the system's default
// takes it, and nothing is left to give back.
//
// A console that goes away is one event, on every system: the handler gets
// `close` whether the system tells of it or a read, a write or the key wait
// meets the gone console first, and such a read, write or wait lets the
// handler end the run before it would fail. If the run goes on after all (the
// handler left the end to a thread that was ending it already), the read,
// write or wait fails as it would have. It is noticed also while the program
// does nothing with the console (during a table): where the system would not
// tell, the implementation watches the console itself.
using ConsoleEventHandler = bool (*)(ConsoleEvent event);

// Installs `handler`. Call before any other thread exists. A handler that
// cannot be installed leaves every event to the system's default. From then
// on a write to a pipe whose reader has gone, or past the file-size limit,
// fails (write_all) instead of ending the process.
void start_console_events(ConsoleEventHandler handler);
// Whether the program has put a handler of its own (the C library's signal)
// on the interrupt key's or the break key's signal. False for the other
// events, and for the default action and "ignore".
bool event_has_own_handler(ConsoleEvent event);

// ---- Processor faults ----------------------------------------------------

enum class Fault { invalid_memory_access, stack_overflow, bus_error, arithmetic_trap, illegal_instruction };
using FaultHandler = void (*)(Fault fault);  // does not return

// Runs `main_program` with `report` called on the faulting thread (on a stack
// of its own, so that a stack overflow can be reported too).
void run_protected(void (*main_program)(), FaultHandler report);

// ---- Frames of the current thread ----------------------------------------

// One level of source of a program counter: several when code was inlined,
// innermost first. Texts valid during the visit only.
struct SourceLevel {
  const char* file = nullptr;      // as the debug information names it
  int line = 0;
  const char* function = nullptr;  // the symbol name (possibly mangled)
};
struct Frame {
  std::uintptr_t pc = 0;           // the frame's program counter
  std::string_view module;         // the module's file name, no directory
  std::span<const SourceLevel> levels;
};
// Returns false to stop the walk.
using FrameVisitor = bool (*)(const Frame& frame, void* data);

// Prepares the lookup of source levels (the diagnostic context); may be
// called early so that a later walk needs no memory for it.
void prepare_frame_lookup();
// Visits the frames of the calling thread from the caller outward. True when
// the walk reached the outermost frame or the visitor stopped it; false when
// the trail was lost. `wants_levels` (may be null) tells, from a module's
// name, whether its frames need source levels; the others come without.
bool walk_frames(FrameVisitor visit, void* data, bool (*wants_levels)(std::string_view module) = nullptr);

// ---- The process ---------------------------------------------------------

// Ends the process at once with `status`; nothing more runs.
[[noreturn]] void exit_process(int status);
// Sleeps until the process ends (another thread is ending it).
[[noreturn]] void sleep_forever();

}  // namespace platform
