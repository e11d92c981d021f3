// Processor faults around the main program: an invalid memory access, a stack
// overflow, a bus error, an arithmetic trap or an illegal instruction is
// reported as a severe diagnostic naming the fault (with the traceback of the
// faulting thread), which ends the run with the message number as exit status.
#pragma once

namespace rt {

// Message numbers of the fault reports.
enum FaultMessage : unsigned {
  invalid_memory_access = 150,
  stack_overflow = 151,
  bus_error = 152,
  arithmetic_trap = 153,
  illegal_instruction = 154,
};

// Runs `main_program` with the fault handlers in place (on an alternate
// signal stack of their own, so that a stack overflow can be reported too);
// the default actions are restored when it returns.
void run_protected(void (*main_program)());

}  // namespace rt
