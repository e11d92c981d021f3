/* Preloaded into the program by the tests (LD_PRELOAD): the thread that takes
 * the process's signals comes back to its wait late, as a loaded machine
 * keeps a thread off the processors for a while, so that a signal stays
 * pending meanwhile while the other threads run on.
 *
 * ULP_LATE_SIGWAIT_MS=n: every sigwait after the first (the one the thread
 * starts with) begins n milliseconds late. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>

static long waits;

int sigwait(const sigset_t* set, int* signal_number) {
  static int (*next)(const sigset_t*, int*);
  if (next == NULL) next = (int (*)(const sigset_t*, int*))dlsym(RTLD_NEXT, "sigwait");
  const char* late = getenv("ULP_LATE_SIGWAIT_MS");
  if (late != NULL && __atomic_add_fetch(&waits, 1, __ATOMIC_SEQ_CST) > 1) {
    const long ms = atol(late);
    const struct timespec pause = {ms / 1000, ms % 1000 * 1000000L};
    nanosleep(&pause, NULL);
  }
  return next(set, signal_number);
}
