// Standard streams and files on a POSIX system: descriptors with read(2) and
// write(2), nothing buffered.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace platform {

namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

// A read or a write that `fd` refused with EIO: whether the terminal has gone.
// It has when it has hung up, and also when it refuses while it still
// describes itself: its other side has closed and its hang-up, under way, is
// not visible yet (SIGHUP is yet to come; its foreground group may already be
// gone). Only job control refuses a terminal that is there: the process is in
// the background of its controlling terminal (a job whose shell has gone, or
// that ignores SIGTTIN). errno is kept: a refusal that is not the close event
// is reported with its own code.
bool terminal_gone(int fd) {
  const int refusal = errno;
  bool gone = posix::terminal_hung_up(fd);
  if (!gone && ::isatty(fd) == 1) {
    const pid_t foreground = ::tcgetpgrp(fd);
    gone = foreground <= 0 || foreground == ::getpgrp();
  }
  errno = refusal;
  return gone;
}

// write(2) as a direct system call. A record write is never a cancellation
// point of ours, and the C library's cancellation bookkeeping, which it does
// for every write once the process has a second thread (the console-event
// thread), costs a measurable share of a record's write.
ssize_t write_bytes(int fd, const char* bytes, std::size_t count) {
  return syscall(SYS_write, fd, bytes, count);
}

// 0 or the GNU form of strerror_r, whichever the C library offers.
[[maybe_unused]] const char* text_of(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* text_of(const char* result, const char*) { return result; }

}  // namespace

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }
Handle standard_error() { return STDERR_FILENO; }

std::string describe_error(ErrorCode code) {
  char buffer[256];
  std::string text = text_of(strerror_r(code, buffer, sizeof buffer), buffer);
  text += "\r\n";
  return text;
}

WriteResult write_all(Handle handle, std::string_view bytes) {
  if (handle == standard_output() || handle == standard_error()) posix::note_console_output();
  WriteResult result;
  while (result.written < bytes.size()) {
    const ssize_t n = write_bytes(fd_of(handle), bytes.data() + result.written, bytes.size() - result.written);
    if (n < 0 && errno == EINTR) continue;
    // A terminal that has gone is the close event. The error stream is left
    // out: whoever writes a report there is ending the run already.
    if (n < 0 && errno == EIO && handle != standard_error() && terminal_gone(fd_of(handle))) {
      posix::yield_to_close_event();
      errno = EIO;
    }
    if (n <= 0) {
      result.error = n < 0 ? errno : ENOSPC;
      break;
    }
    result.written += static_cast<std::size_t>(n);
  }
  return result;
}

bool is_disk_file(Handle handle) {
  struct stat status;
  return fstat(fd_of(handle), &status) == 0 && S_ISREG(status.st_mode);
}

bool is_terminal(Handle handle) { return isatty(fd_of(handle)) == 1; }

ErrorCode cut_here(Handle handle) {
  const off_t here = lseek(fd_of(handle), 0, SEEK_CUR);
  if (here < 0 || ftruncate(fd_of(handle), here) != 0) return errno;
  return 0;
}

ErrorCode cut_back(Handle handle, std::size_t bytes) {
  const off_t here = lseek(fd_of(handle), 0, SEEK_CUR);
  if (here < 0) return errno;
  const off_t start = here - static_cast<off_t>(bytes);
  if (ftruncate(fd_of(handle), start) != 0) return errno;
  if (lseek(fd_of(handle), start, SEEK_SET) < 0) return errno;
  return 0;
}

// The descriptor is turned to the null device first, so that a write begun
// through it from now on reaches nothing; the file stays open on a second
// descriptor, whose look at the file's end waits for a write under way (the
// system orders the uses of one open file's position), and is then cut.
ErrorCode cut_for_good(Handle handle, std::uint64_t size) {
  const int fd = fd_of(handle);
  const int file = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (file < 0) return errno;
  if (const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nowhere >= 0) {
    dup3(nowhere, fd, O_CLOEXEC);
    ::close(nowhere);
  }
  ErrorCode error = 0;
  const off_t end = lseek(file, 0, SEEK_END);
  if (end < 0) {
    error = errno;
  } else if (static_cast<std::uint64_t>(end) > size && ftruncate(file, static_cast<off_t>(size)) != 0) {
    error = errno;
  }
  ::close(file);
  return error;
}

ErrorCode close(Handle handle) {
  // On Linux the descriptor is released even when close reports EINTR.
  if (::close(fd_of(handle)) != 0 && errno != EINTR) return errno;
  return 0;
}

ReadResult read(Handle handle, char* buffer, std::size_t room) {
  const bool console = handle == standard_input();
  const bool line_was_waiting = console && posix::line_waiting(fd_of(handle));
  for (;;) {
    const ssize_t got = ::read(fd_of(handle), buffer, room);
    if (console) posix::note_console_read(line_was_waiting, std::string_view(buffer, got > 0 ? got : 0));
    if (got > 0) return {static_cast<std::size_t>(got), 0, false};
    if (got < 0 && errno == EINTR) continue;
    // A terminal that has gone (the read in progress fails with EIO, a later
    // one finds the end of a terminal that has hung up) is the close event,
    // not a failure of the read.
    if (got == 0 ? posix::terminal_hung_up(fd_of(handle)) : errno == EIO && terminal_gone(fd_of(handle))) {
      posix::yield_to_close_event();
      if (got < 0) errno = EIO;
    }
    if (got == 0) return {0, 0, false};
    // The other end of a pipe or a socket has gone: the stream has ended.
    return {0, errno, errno == EPIPE || errno == ECONNRESET};
  }
}

bool seek_back(Handle handle, std::size_t bytes) {
  return lseek(fd_of(handle), -static_cast<off_t>(bytes), SEEK_CUR) != -1;
}

}  // namespace platform
