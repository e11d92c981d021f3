/*
 * Sets up and finishes the run: start_run does its setup once, under a spin lock, finish_run
 * closes the units at a normal end, and record_arguments keeps a copy of argv.
 */
#include "rt/startup.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "rt/console_events.h"
#include "rt/diagnostics.h"
#include "rt/fp_environment.h"
#include "rt/traceback.h"

namespace rt {

namespace {

std::atomic<bool> start_lock{false};
bool started = false;  // guarded by start_lock
std::vector<std::string> command_line;

}  // namespace

void start_run() {
  while (start_lock.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  if (!started) {
    create_diagnostic_context();
    note_the_statements_thread();
    errno = 0;
    // Before the event thread starts: a new thread inherits this state.
    set_fp_environment();
    platform::start_console_events(console_event_handler);
    started = true;
  }
  // The release pairs with the acquire of the loop above, so a later caller sees started and the
  // setup done before it.
  start_lock.store(false, std::memory_order_release);
}

void record_arguments(int argc, const char* const* argv) {
  command_line.assign(argv, argv + argc);
}

int finish_run() {
  close_all_units();
  return 0;
}

}  // namespace rt
