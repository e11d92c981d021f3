// Console events on a POSIX system: Ctrl-C (SIGINT, event 0), Ctrl-\ as the
// break key (SIGQUIT, event 1) and the terminal hanging up (SIGHUP, event 2).
// The three signals are blocked in every thread and taken by one thread of
// ours with sigwait, which hands each to the handler. Other signals keep
// their default action.
#include <pthread.h>
#include <signal.h>

#include "platform/platform.h"

namespace platform {

namespace {

ConsoleEventHandler event_handler = nullptr;

sigset_t event_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGQUIT);
  sigaddset(&set, SIGHUP);
  return set;
}

void* take_events(void*) {
  const sigset_t set = event_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) != 0) continue;
    const int event = signal_number == SIGINT ? 0 : signal_number == SIGQUIT ? 1 : 2;
    event_handler(event);
  }
  return nullptr;
}

}  // namespace

// If the thread cannot be started the signals are unblocked again and keep
// their default action.
void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  const sigset_t set = event_signals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    started = pthread_create(&thread, &attributes, take_events, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The default action and "ignore" both leave the event to the runtime.
bool event_has_own_handler(int event) {
  const int signal_number = event == 0 ? SIGINT : event == 1 ? SIGQUIT : SIGHUP;
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return false;
  if (current.sa_flags & SA_SIGINFO) return true;
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

}  // namespace platform
