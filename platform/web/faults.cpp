// Processor faults in the page: a trap of WebAssembly (an access out of
// bounds, a division by zero, a stack that overflows) unwinds the module at
// once, so the host reports it: it calls ulp_web_fault with the fault.
#include <emscripten.h>

#include "platform/platform.h"

namespace platform {

namespace {

FaultHandler fault_handler = nullptr;

}  // namespace

void run_protected(void (*main_program)(), FaultHandler report) {
  fault_handler = report;
  main_program();
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void ulp_web_fault(int fault) {
  if (platform::fault_handler != nullptr) platform::fault_handler(static_cast<platform::Fault>(fault));
}
