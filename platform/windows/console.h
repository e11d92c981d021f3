// Internal to the Windows implementation: what the console events, the key
// wait and the standard streams share about a console that goes away, and
// the console read and written in its own characters.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace platform::windows {

// The console's own input device ("CONIN$"), opened on first use and kept for
// the rest of the run; INVALID_HANDLE_VALUE when the process has no console.
HANDLE console_input();

// The watch of the console's input while the program does not read it
// (console_watch.cpp): a console that goes away meanwhile is the close event.
// Started with the console events, only where a console may go away without
// the close event (an emulator's); paused for every read of the console and
// for the key wait, resumed after a read.
void start_console_watch(HANDLE console);
void pause_console_watch();
void resume_console_watch();

// Events taken from the console's queue, put into it again in their order
// (after any that came meanwhile).
void put_back_events(HANDLE console, std::span<const INPUT_RECORD> events);

// A read of the console (ReadConsoleW), its characters given as the
// program's text: what does not fit `room` is given by the next read. A
// console that goes away during the read is the close event.
ReadResult read_console(HANDLE console, char* buffer, std::size_t room);
// The program's text written to a console in characters (WriteConsoleW).
WriteResult write_console(HANDLE console, std::string_view text);

// The routine that the system calls with a console event, on a thread of its
// own: hands the interrupt, the break key and the close to the handler, and
// passes every other event on (FALSE).
BOOL WINAPI take_event(DWORD type);

// Whether `handle` is the standard input or output and was a console when
// the console events started.
bool started_as_console(HANDLE handle);

// Whether a failure of a console with `error` says that the console has gone:
// the handle no longer answers as a console, or its device has stopped (a
// terminal that hangs up fails the read in progress as not ready, or as a
// handle that no longer works while the console still answers).
bool console_gone(HANDLE console, DWORD error);

// Whether a console whose read found the end of its input has lost its input
// device: the end of input (Ctrl-Z) leaves a console that waits for the next
// event, while a console whose terminal has gone fails at once. Looks for up
// to two seconds, on a thread of its own; an event that the look takes is
// put back.
bool console_input_gone(HANDLE console);

// The console has gone: the close event (event 2) is handed to the
// console-event handler on a thread of its own, as the system hands it, and
// this thread gives it time to end the run. Returns only if the run is still
// alive after that (at once on a thread that is handling an event itself, or
// when the handler leaves the end to a thread that is ending the run
// already); the caller then fails as it would have.
void yield_to_close_event();

// Called by a thread that will sleep until the process ends: when it is
// handling an event, its handler has left the end of the run to another
// thread.
void note_sleeping_forever();

}  // namespace platform::windows
