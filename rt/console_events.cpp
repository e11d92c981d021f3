#include "rt/console_events.h"

#include <pthread.h>
#include <signal.h>

#include "rt/diagnostics.h"

namespace rt {

namespace {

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
    console_event_handler(event);
  }
  return nullptr;
}

// True when the program has put a handler of its own on the signal; the
// default action and "ignore" both leave the event to this runtime.
bool has_own_handler(int signal_number) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return false;
  if (current.sa_flags & SA_SIGINFO) return true;
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

}  // namespace

void start_console_events() {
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

bool console_event_handler(int event) {
  static constexpr const char* words[] = {"control-C", "control-BREAK", "window-CLOSE"};
  switch (event) {
    case 0:
      if (has_own_handler(SIGINT)) return false;
      break;
    case 1:
      if (has_own_handler(SIGQUIT)) return false;
      break;
    case 2:
      break;
    default:
      return false;
  }
  issue_diagnostic(200, {std::string_view(words[event])});
  end_run(event);
}

}  // namespace rt
