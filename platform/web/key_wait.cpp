// The key test and the key wait in the page: the terminal's keys, looked at
// without being taken. During the wait a key press is neither echoed nor
// read; it stays for whatever reads the terminal next.
#include "platform/platform.h"
#include "platform/web/events.h"
#include "platform/web/host.h"

namespace platform {

namespace {

bool run_ending = false;

}  // namespace

bool key_pending() { return web::host_key_pending(); }

void wait_for_key() {
  if (run_ending || !is_terminal(standard_input())) return;
  web::host_wait_for_key();
  web::host_leave_key_wait();
  web::deliver_console_events();
}

void restore_terminal() {
  run_ending = true;
  web::host_leave_key_wait();
}

}  // namespace platform
