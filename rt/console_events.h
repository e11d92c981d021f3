// Console events: the interrupt key, the break key and the console going
// away, taken by the platform layer on a thread of its own and handed to
// console_event_handler.
#pragma once

#include "platform/platform.h"

namespace rt {

// The interrupt key, the break key and the close: error 200 naming the event,
// with the traceback of the calling thread, then the end of the run with the
// event's number as exit status (does not return). A shut-down (the process
// is asked to end): the units are closed without a report, and the event is
// passed on for the system to end the process. Any other event, or a key
// whose signal has a handler of the program's own, is passed on: returns
// false.
bool console_event_handler(platform::ConsoleEvent event);

}  // namespace rt
