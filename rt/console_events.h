// Console events: Ctrl-C (SIGINT, event 0), Ctrl-\ as the break key (SIGQUIT,
// event 1) and the terminal hanging up (SIGHUP, event 2). The three signals
// are blocked in every thread and taken by one thread of the runtime with
// sigwait, which hands each to console_event_handler. Other signals keep
// their default action.
#pragma once

namespace rt {

// Blocks the three signals in the calling thread (and so in every thread it
// creates later) and starts the event thread. Call it before any other thread
// exists. If the thread cannot be started the signals are unblocked again
// and keep their default action.
void start_console_events();

// Events 0, 1 and 2: error 200 naming the event, with the traceback of the
// calling thread, then the end of the run with the event number as exit
// status (does not return). Any other event, or an event whose signal has a
// handler of the program's own, is passed on: returns false.
bool console_event_handler(int event);

}  // namespace rt
