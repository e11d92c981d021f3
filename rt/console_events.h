// Console events: the interrupt key (event 0), the break key (event 1) and
// the console going away (event 2), taken by the platform layer on a thread
// of its own and handed to console_event_handler.
#pragma once

namespace rt {

// Events 0, 1 and 2: error 200 naming the event, with the traceback of the
// calling thread, then the end of the run with the event number as exit
// status (does not return). Events 5 and 6 (the user logs off, the system
// shuts down or asks the process to end): the units are closed without a
// report, and the event is passed on for the system to end the process.
// Any other event, or an event whose signal has a handler of the program's
// own, is passed on: returns false.
bool console_event_handler(int event);

}  // namespace rt
