// Processor faults on a POSIX system: SIGSEGV, SIGBUS, SIGFPE and SIGILL
// caught on an alternate signal stack, so that a stack overflow can be
// reported too.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The report runs on this stack: room for the diagnostic, the walk and the
// line lookup of the traceback.
constexpr std::size_t alternate_stack_size = 512 * 1024;

// Lowest address of the protected thread's stack, from its attributes.
std::uintptr_t stack_low = 0;

bool is_stack_overflow(const siginfo_t* info, const void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // The fault lies in the guard region just below the stack's limit ...
  constexpr std::uintptr_t guard_reach = 1024 * 1024;
  if (stack_low != 0 && address < stack_low + 64 * 1024 && address + guard_reach >= stack_low) return true;
#if defined(__x86_64__)
  // ... or just below the stack pointer of the faulting frame.
  const auto sp = static_cast<std::uintptr_t>(
      static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
  if (address < sp + 4096 && address + 64 * 1024 >= sp) return true;
#else
  (void)context;
#endif
  return false;
}

FaultHandler fault_handler = nullptr;

void report_fault(int signal_number, siginfo_t* info, void* context) {
  Fault fault = Fault::invalid_memory_access;
  switch (signal_number) {
    case SIGSEGV:
      fault = is_stack_overflow(info, context) ? Fault::stack_overflow : Fault::invalid_memory_access;
      break;
    case SIGBUS:
      fault = Fault::bus_error;
      break;
    case SIGFPE:
      fault = Fault::arithmetic_trap;
      break;
    case SIGILL:
      fault = Fault::illegal_instruction;
      break;
  }
  fault_handler(fault);
}

}  // namespace

void run_protected(void (*main_program)(), FaultHandler report) {
  fault_handler = report;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) stack_low = reinterpret_cast<std::uintptr_t>(low);
    pthread_attr_destroy(&attributes);
  }

  void* memory = mmap(nullptr, alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  stack_t alternate{}, previous_stack{};
  const bool have_stack = memory != MAP_FAILED;
  if (have_stack) {
    alternate.ss_sp = memory;
    alternate.ss_size = alternate_stack_size;
    sigaltstack(&alternate, &previous_stack);
  }

  struct sigaction handler {};
  handler.sa_sigaction = report_fault;
  handler.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&handler.sa_mask);
  struct sigaction previous[std::size(fault_signals)];
  for (std::size_t i = 0; i < std::size(fault_signals); ++i) sigaction(fault_signals[i], &handler, &previous[i]);

  main_program();

  for (std::size_t i = 0; i < std::size(fault_signals); ++i) sigaction(fault_signals[i], &previous[i], nullptr);
  if (have_stack) {
    sigaltstack(&previous_stack, nullptr);
    munmap(memory, alternate_stack_size);
  }
}

}  // namespace platform
