// Opening the results file on a POSIX system.
//
// Sharing: while the file is open others may read it but not write it. Here
// that is an advisory lock (flock) on the open file: a writer holds it
// exclusively, a reader shared; a second instance that meets the lock takes
// the read-only fallback.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string_view>

#include "platform/path_names.h"
#include "platform/platform.h"

namespace platform {

namespace {

bool access_denied(int error) { return error == EACCES || error == EPERM || error == EROFS; }
bool sharing_conflict(int error) { return error == EWOULDBLOCK || error == ETXTBSY || error == EBUSY; }

// A descriptor above the standard streams. A process started with one of them
// closed gets its number back from open(); the file would then also receive
// what goes to that stream (the diagnostics, for a closed standard error).
int above_standard_streams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

// Opens `name` (created when missing, kept when present) and, for a disk
// file, takes the lock that excludes other writers: exclusive for a writer,
// shared for a reader. A device (the null device, a terminal) is not shared
// out this way. Returns the descriptor, or -1 with errno set.
int open_shared(const std::string& name, int access, bool lock) {
  const int fd = above_standard_streams(open(name.c_str(), access | O_CREAT | O_CLOEXEC, 0666));
  if (fd < 0 || !lock || !is_disk_file(fd)) return fd;
  if (flock(fd, (access == O_RDWR ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

OpenFailure classify(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenFailure::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return OpenFailure::access_denied;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return OpenFailure::bad_name;
    case ENXIO:
    case ENODEV:
      return OpenFailure::no_device;
    case EMFILE:
    case ENFILE:
      return OpenFailure::too_many_files;
    default:
      return OpenFailure::other;
  }
}

}  // namespace

// "." components and repeated slashes are dropped; "..", which may cross a
// symbolic link, stays.
std::string absolute_name(const std::string& name) {
  std::string directory;
  if (name.empty() || name.front() != '/') {
    directory.assign(4096, '\0');
    if (!getcwd(directory.data(), directory.size())) return {};
    directory.resize(directory.find('\0'));
  }
  return path_names::joined(std::move(directory), name, path_names::DotDot::keep);
}

OpenResult open_results_file(const std::string& name) {
  OpenResult result;
  // A zero byte inside the name cannot reach the file system.
  if (name.find('\0') != std::string::npos) {
    result.failure = OpenFailure::bad_name;
    return result;
  }
  int fd = open_shared(name, O_RDWR, true);
  if (fd < 0 && (access_denied(errno) || errno == EISDIR)) {
    fd = open_shared(name, O_RDONLY, true);
    result.read_only = true;
  }
  if (fd < 0 && sharing_conflict(errno)) {
    // Another writer holds the file: read it only, and let it write.
    fd = open_shared(name, O_RDONLY, false);
    result.read_only = true;
  }
  if (fd < 0) {
    result.failure = classify(errno);
    result.error = errno;
    result.read_only = false;
    return result;
  }
  result.handle = fd;
  return result;
}

// A disk's room is the system's to tell of: a full one fails the write.
void note_table_rows(std::int64_t, std::int64_t) {}

}  // namespace platform
