// Numbered run-time diagnostics and every end of the run.
//
// A diagnostic is one report on the standard error stream, written with one
// write: "velmar: <severity> (<number>): <text>", CR CR LF, and for errors and
// severe messages a traceback block. A severe diagnostic closes every unit and
// ends the process with the message number as exit status.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

namespace rt {

enum class Severity { plain = 0, info = 1, warning = 2, error = 3, severe = 4 };

// A "%d" or a "%s" of a message text.
using DiagnosticArgument = std::variant<std::int32_t, std::string_view>;

// Writes the report of message `number`; returns for severities 0 to 3 and
// ends the run for a severe message.
void issue_diagnostic(unsigned number, std::initializer_list<DiagnosticArgument> arguments);

// The same for a message known to be severe, for callers that must not go on.
[[noreturn]] void issue_severe(unsigned number, std::initializer_list<DiagnosticArgument> arguments);

// The platform error line written before an I/O diagnostic: "velmar: ", the
// platform's description of `code`, CR LF; one write, no number, no traceback.
void issue_platform_error(int code);

// Takes the end of the run for the calling thread. The first thread to end
// the run (a severe report with its platform error line, a console event, a
// stop) ends it alone: any other thread that comes to end it afterwards
// reports nothing and sleeps until the process has gone. The thread that
// took it may call again (a unit failing to close at the end).
void take_end_of_run();

namespace detail {
// Set once a thread has begun to end the run; read by every record written.
extern std::atomic<bool> end_begun;
// Set while the thread of the program's statements holds the end of the run.
extern std::atomic<bool> line_held;
void meet_the_end();
}  // namespace detail

// For a thread about to go on with its work (a record to write): once
// another thread has begun to end the run, the calling thread goes no
// further (no record after the report, no processor taken from the end) and
// sleeps until the process has gone. Costs one load while no end has begun.
inline void yield_to_the_ending_thread() {
  if (detail::end_begun.load(std::memory_order_relaxed)) [[unlikely]] detail::meet_the_end();
}

// A line of a file that goes out in two records (a row's comparison line)
// holds the end of the run from before its first record until its line end:
// a thread that ends the run waits for the hold to be let go, at most
// `longest_hold` (a writer stuck in its write does not hold the end for
// ever), before it closes the units; a line still held then is cut from its
// file by the closing (the file ends with its last whole line). When another
// thread is ending the run already, hold_end_of_run holds nothing and sleeps
// until the process has gone, as yield_to_the_ending_thread does.
//
// Only the thread of the program's statements holds the end, and it never
// ends the run while it holds (its own failures let go first); a thread that
// yields lets go, which matters only to the holder itself.
inline constexpr std::chrono::milliseconds longest_hold{2000};
inline void hold_end_of_run() {
  // The hold is stored before the end is looked at, and the ending thread
  // marks the end before it looks at the hold: one of the two always sees
  // the other.
  detail::line_held.store(true);
  if (detail::end_begun.load()) [[unlikely]] detail::meet_the_end();
}
inline void let_go_of_end_of_run() { detail::line_held.store(false, std::memory_order_release); }

// Whether the end of the run, in its closing, found a line still held after
// its wait: the closing of the units then cuts that line from its file.
bool end_found_a_line_held();

// The calling thread is the thread of the program's statements (start_run
// says so). It never waits for a line it holds itself: where the system
// hands it a console event in the middle of its own write (the page does,
// having one thread), that line cannot be finished, and is cut at once.
void note_the_statements_thread();

// The I/O layer's part of every end of the run (closing its units), called
// by close_all_units after the terminal's settings are restored and the
// diagnostic context released. At most four hooks; each runs once.
using RunHook = void (*)();
void at_end_of_run(RunHook hook);

// What runs before each report is written (the console's transient status
// line erased), whichever thread reports. At most four hooks.
void before_each_report(RunHook hook);

// Every connected unit flushed and closed; only the first call does the work.
// Takes the end of the run.
void close_all_units();

// close_all_units, then the end of the process with `status`.
[[noreturn]] void end_run(int status);

// The plain stop of the console dialog: nothing printed, exit status 0.
[[noreturn]] void stop_run();

}  // namespace rt
