// The signals of the process on a POSIX system, taken by one thread of ours
// with sigwait: they are blocked in every thread, so that no statement of the
// program is ever interrupted by one.
//
//   SIGINT   Ctrl-C                      interrupt
//   SIGQUIT  Ctrl-\, the break key       break_key
//   SIGHUP   the terminal hangs up       close
//   SIGTERM  a request to end            shut_down: the handler closes the
//            units and passes it on; the process then ends as SIGTERM's
//            default action ends it, silently (status 143 in a shell)
//   SIGTSTP  Ctrl-Z: the status line is taken back, the terminal gets the
//            key wait's found settings back, and the process stops as
//            SIGTSTP's default action stops it
//   SIGCONT  the key wait's own mode comes back, and the status line may be
//            drawn again
//
// SIGTERM and SIGTSTP that the process inherits ignored stay ignored.
// SIGXFSZ and SIGPIPE are ignored: a write past the file-size limit, or to a
// pipe whose reader has gone, then fails (EFBIG, EPIPE) like any refused
// write (the results file is mended and the run ends with its report)
// instead of killing the process. Other signals keep their default action.
//
// A terminal that hangs up is the close event once: a read, a write or the
// key wait that meets the hung-up terminal (EIO, or the end of input with the
// terminal refusing to describe itself) often learns of it before SIGHUP
// arrives, if it arrives at all (a terminal that is not the controlling one
// sends none). That thread yields to the close event: it sends SIGHUP to the
// process itself and waits while the handler reports and ends the run, and
// fails as it would have only if the run is still alive after that.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace platform {

namespace {

ConsoleEventHandler event_handler = nullptr;
sigset_t taken_signals;
pthread_t signal_thread;
std::atomic<bool> signal_thread_started{false};
// The handler has left the end of the run to another thread (one that was
// ending it already) and sleeps: it will not end the process.
std::atomic<bool> handler_yielded{false};
// The handler is at work on an event: it ends the process, or yields.
std::atomic<bool> handler_busy{false};

bool on_signal_thread() { return signal_thread_started.load() && pthread_equal(pthread_self(), signal_thread); }

bool inherited_ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

// Ends the process by `signal_number`'s default action, from this thread.
void take_default_action(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  raise(signal_number);  // pending on this thread until it is unblocked
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

// Ctrl-Z: the process stops, and the terminal gets the key wait's found
// settings back first. The shell may take the terminal back and resume the
// job (fg) as soon as another process of the job has stopped, before this
// one has: so the stop is made pending before the settings are given back,
// and a SIGCONT sent after that discards the pending stop (the system
// discards pending stop signals when SIGCONT is sent) instead of being spent
// on a process that would then stay stopped. A SIGCONT pending already means
// the job was resumed before the stop could begin.
void stop_for_job_control() {
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) return;  // sigwait takes it next
  signal(SIGTSTP, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, SIGTSTP);
  raise(SIGTSTP);  // pending on this thread, which blocks it
  posix::suspend_status_line();
  posix::suspend_wait_mode();
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);  // stops here until SIGCONT (an orphaned group does not stop)
  pthread_sigmask(SIG_BLOCK, &one, nullptr);
  posix::resume_wait_mode();
  posix::resume_status_line();
}

// Hands `event` to the handler; returns what it returns.
bool hand_over(ConsoleEvent event) {
  handler_busy.store(true);
  const bool taken = event_handler(event);
  handler_busy.store(false);
  return taken;
}

// The interrupt and the break key: the terminal has echoed the key where the
// cursor stood, so the status line is taken back around that echo at once,
// and not drawn while the handler is at work (it may end the run, or leave
// the event to the runtime).
void hand_over_a_key(ConsoleEvent event) {
  posix::suspend_status_line();
  hand_over(event);
  posix::resume_status_line();
}

void* take_signals(void*) {
  // The settings go back even when the shell has already taken the terminal
  // from a stopped job (a change from the background is allowed while
  // SIGTTOU is blocked): the shell gets the settings the program found.
  sigset_t terminal_output;
  sigemptyset(&terminal_output);
  sigaddset(&terminal_output, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &terminal_output, nullptr);
  for (;;) {
    int signal_number = 0;
    if (sigwait(&taken_signals, &signal_number) != 0) continue;
    switch (signal_number) {
      case SIGINT:
        hand_over_a_key(ConsoleEvent::interrupt);
        break;
      case SIGQUIT:
        hand_over_a_key(ConsoleEvent::break_key);
        break;
      case SIGHUP:
        hand_over(ConsoleEvent::close);
        break;
      case SIGTERM:
        if (!hand_over(ConsoleEvent::shut_down)) {
          restore_terminal();
          take_default_action(SIGTERM);
          exit_process(128 + SIGTERM);  // not reached: the default action ends the process
        }
        break;
      case SIGTSTP:
        stop_for_job_control();
        break;
      case SIGCONT:
        posix::resume_wait_mode();
        posix::resume_status_line();
        break;
    }
  }
  return nullptr;
}

}  // namespace

// If the thread cannot be started the signals are unblocked again and keep
// their default action.
void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  sigemptyset(&taken_signals);
  for (const int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGCONT}) sigaddset(&taken_signals, signal_number);
  for (const int signal_number : {SIGTERM, SIGTSTP}) {
    if (!inherited_ignored(signal_number)) sigaddset(&taken_signals, signal_number);
  }
  if (pthread_sigmask(SIG_BLOCK, &taken_signals, nullptr) != 0) return;
  pthread_attr_t attributes;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    started = pthread_create(&signal_thread, &attributes, take_signals, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  signal_thread_started.store(started);
  if (!started) pthread_sigmask(SIG_UNBLOCK, &taken_signals, nullptr);
}

// The default action and "ignore" both leave the event to the runtime.
bool event_has_own_handler(ConsoleEvent event) {
  if (event != ConsoleEvent::interrupt && event != ConsoleEvent::break_key) return false;
  const int signal_number = event == ConsoleEvent::interrupt ? SIGINT : SIGQUIT;
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return false;
  if (current.sa_flags & SA_SIGINFO) return true;
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

namespace posix {

// Sending SIGHUP again when the system or the shell has sent it too is
// harmless: a pending SIGHUP is taken once, and once the handler has begun,
// the end of the run is its own.
void yield_to_close_event() {
  // The signal thread itself (writing its own report or erasing a status
  // line) goes on: it is the one that ends the run.
  if (on_signal_thread()) return;
  kill(getpid(), SIGHUP);
  // The handler reports, closes the units and ends the process: a few
  // milliseconds. Two seconds for it to begin cover a loaded machine; once
  // it has begun, it ends the process (its own waits are bounded), so this
  // thread waits for that. When this thread is ending the run already, the
  // handler yields to it at once.
  for (int waited = 0; (waited < 200 || handler_busy.load()) && !handler_yielded.load(); ++waited) {
    const timespec tick{0, 10'000'000};
    nanosleep(&tick, nullptr);
  }
}

void note_sleeping_forever() {
  if (on_signal_thread()) handler_yielded.store(true);
}

}  // namespace posix

}  // namespace platform
