// Processor faults on Windows: a vectored exception handler sees them first.
// The report runs on a thread of its own with a stack of its own, so that a
// stack overflow, which leaves the faulting thread almost no stack, is
// reported like any other fault; its traceback walks the faulting thread's
// frames, from the faulting instruction outward (frames.cpp).
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace platform {

const CONTEXT* volatile fault_context = nullptr;
volatile DWORD fault_reporting_thread = 0;

namespace {

constexpr SIZE_T report_stack_size = 1024 * 1024;

FaultHandler fault_handler = nullptr;
volatile LONG fault_taken = 0;
Fault reported_fault = Fault::invalid_memory_access;

bool classify(DWORD code, Fault& fault) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      fault = Fault::invalid_memory_access;
      return true;
    case EXCEPTION_STACK_OVERFLOW:
      fault = Fault::stack_overflow;
      return true;
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      fault = Fault::bus_error;
      return true;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case 0xC00002B4:  // STATUS_FLOAT_MULTIPLE_FAULTS
    case 0xC00002B5:  // STATUS_FLOAT_MULTIPLE_TRAPS
      fault = Fault::arithmetic_trap;
      return true;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      fault = Fault::illegal_instruction;
      return true;
    default:
      return false;
  }
}

DWORD WINAPI report(void*) {
  fault_reporting_thread = GetCurrentThreadId();
  fault_handler(reported_fault);  // ends the process
  return 0;
}

LONG CALLBACK take_fault(EXCEPTION_POINTERS* exception) {
  Fault fault;
  if (fault_handler == nullptr || !classify(exception->ExceptionRecord->ExceptionCode, fault))
    return EXCEPTION_CONTINUE_SEARCH;
  // A second fault (on another thread, or inside the report) waits for the
  // first report to end the process.
  if (InterlockedExchange(&fault_taken, 1) != 0) {
    for (;;) Sleep(INFINITE);
  }
  reported_fault = fault;
  fault_context = exception->ContextRecord;
  const HANDLE thread = CreateThread(nullptr, report_stack_size, report, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    // No thread to be had: report here, with the stack that is left.
    fault_context = nullptr;
    fault_handler(fault);
  }
  WaitForSingleObject(thread, INFINITE);
  for (;;) Sleep(INFINITE);
}

}  // namespace

void run_protected(void (*main_program)(), FaultHandler report) {
  fault_handler = report;
  // Room for the vectored handler itself after a stack overflow.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  void* const handler = AddVectoredExceptionHandler(1, take_fault);
  main_program();
  if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
  fault_handler = nullptr;
}

}  // namespace platform
