// Processor faults around the main program: an invalid memory access, a stack
// overflow, a bus error, an arithmetic trap or an illegal instruction is
// reported as a severe diagnostic naming the fault (with the traceback of the
// faulting thread), which ends the run with the message number as exit status.
#pragma once

namespace rt {

// Runs `main_program` with the fault handlers in place; the system's own
// handling is back when it returns.
void run_protected(void (*main_program)());

}  // namespace rt
