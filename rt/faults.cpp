/*
 * Turns a processor fault caught by the platform layer into its severe diagnostic: run_protected
 * passes report_fault as the handler, and report_fault picks the message number and issues it,
 * which does not return.
 */
#include "rt/faults.h"

#include "platform/platform.h"
#include "rt/diagnostics.h"
#include "rt/messages.h"

namespace rt {

namespace {

[[noreturn]] void report_fault(platform::Fault fault) {
  using enum platform::Fault;
  // Starts at the first fault's number, so a value outside the cases below still reports a
  // message.
  MessageNumber number = fault_invalid_memory_access;
  switch (fault) {
    case invalid_memory_access:
      number = fault_invalid_memory_access;
      break;
    case stack_overflow:
      number = fault_stack_overflow;
      break;
    case bus_error:
      number = fault_bus_error;
      break;
    case arithmetic_trap:
      number = fault_arithmetic_trap;
      break;
    case illegal_instruction:
      number = fault_illegal_instruction;
      break;
  }
  issue_severe(number, {});
}

}  // namespace

void run_protected(void (*main_program)()) { platform::run_protected(main_program, report_fault); }

}  // namespace rt
