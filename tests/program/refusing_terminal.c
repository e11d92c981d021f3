/* Preloaded into the program by the tests (LD_PRELOAD): its terminal refuses
 * one read of standard input, or one write to standard output, with EIO and
 * is otherwise still there, as a terminal is from the moment its other side
 * closes until its hang-up is visible (it still describes itself, SIGHUP is
 * yet to come): a moment that a loaded machine shows only now and then.
 *
 * ULP_REFUSED_READ=n refuses the n-th read of descriptor 0, ULP_REFUSED_WRITE=n
 * the n-th write to descriptor 1, counted from 1. ULP_FOREGROUND_GROUP=g makes
 * the terminal name g as its foreground process group: 0 for none (as during
 * its hang-up), 1 for a group other than the program's (init's), as if the
 * program were a job in the background. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

/* Whether this call is the n-th that `variable` names; `calls` counts them. */
static int refused_now(const char* variable, long* calls) {
  const char* nth = getenv(variable);
  return nth != NULL && __atomic_add_fetch(calls, 1, __ATOMIC_SEQ_CST) == atol(nth);
}

static long reads, writes;

ssize_t read(int fd, void* buffer, size_t count) {
  static ssize_t (*next)(int, void*, size_t);
  if (next == NULL) next = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  if (fd == 0 && refused_now("ULP_REFUSED_READ", &reads)) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, count);
}

/* The program writes its records with the system call itself. */
long syscall(long number, ...) {
  static long (*next)(long, ...);
  if (next == NULL) next = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  long a[6];
  va_list arguments;
  va_start(arguments, number);
  for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);
  va_end(arguments);
  if (number == SYS_write && a[0] == 1 && refused_now("ULP_REFUSED_WRITE", &writes)) {
    errno = EIO;
    return -1;
  }
  return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

pid_t tcgetpgrp(int fd) {
  static pid_t (*next)(int);
  if (next == NULL) next = (pid_t (*)(int))dlsym(RTLD_NEXT, "tcgetpgrp");
  const char* group = getenv("ULP_FOREGROUND_GROUP");
  return group != NULL ? (pid_t)atol(group) : next(fd);
}
