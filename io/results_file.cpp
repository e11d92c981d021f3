// OPEN of the results unit with status "unknown".
//
// The name: its first 256 characters, leading blanks and trailing blanks and
// zero bytes dropped, shown in diagnostics in its absolute form when that has
// at most 256 characters. The file is created when missing and kept when
// present; the cut after the first record (io/unit.cpp) replaces an earlier
// content.
//
// Sharing: while the unit is connected others may read the file but not
// write it. Here that is an advisory lock (flock) on the open file: a writer
// holds it exclusively, a reader shared; a second instance that meets the
// lock takes the read-only fallback, and its first write is then error 47.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "io/statements.h"
#include "io/unit.h"
#include "rt/diagnostics.h"

namespace io {

namespace {

constexpr std::size_t name_limit = 256;

std::string prepare_name(std::string_view value) {
  value = value.substr(0, name_limit);
  const auto first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  value.remove_prefix(first);
  const auto last = value.find_last_not_of(std::string_view(" \0", 2));
  return std::string(value.substr(0, last + 1));
}

// The name resolved against the current directory; "." components and
// repeated slashes are dropped ("..", which may cross a symbolic link, stays).
std::string absolute_name(const std::string& name) {
  std::string path;
  if (name.front() != '/') {
    std::string directory(4096, '\0');
    if (!getcwd(directory.data(), directory.size())) return {};
    path = directory.c_str();
  }
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(component);
  }
  if (path.empty()) path = "/";
  return path;
}

bool equal_ignoring_case(std::string_view status, std::string_view word) {
  while (!status.empty() && status.back() == ' ') status.remove_suffix(1);
  if (status.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = status[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool access_denied(int error) { return error == EACCES || error == EPERM || error == EROFS; }
bool sharing_conflict(int error) { return error == EWOULDBLOCK || error == ETXTBSY || error == EBUSY; }

// A descriptor above the standard streams. A process started with one of them
// closed gets its number back from open(); the file would then also receive
// what goes to that stream (the diagnostics, for a closed standard error).
int above_standard_streams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

// Opens `name` (created when missing, kept when present) and takes the lock
// that excludes other writers: exclusive for a writer, shared for a reader.
// Returns the descriptor, or -1 with errno set.
int open_shared(const std::string& name, int access, bool lock) {
  const int fd = above_standard_streams(open(name.c_str(), access | O_CREAT | O_CLOEXEC, 0666));
  if (fd < 0 || !lock) return fd;
  if (flock(fd, (access == O_RDWR ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return fd;
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

struct OpenFailure {
  unsigned number;
  bool record_platform_error;
};

OpenFailure classify(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {29, false};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return {9, false};
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return {43, false};
    case ENXIO:
    case ENODEV:
      return {42, false};
    case EMFILE:
    case ENFILE:
      return {30, false};
    default:
      return {30, true};
  }
}

}  // namespace

void open_unit(std::int32_t unit_number, std::string_view file_name, std::string_view status) {
  const std::string name = prepare_name(file_name);
  const std::string absolute = name.empty() ? std::string{} : absolute_name(name);
  Unit failed;
  failed.number = unit_number;
  failed.name = !absolute.empty() && absolute.size() <= name_limit ? absolute : name;

  // The only status this program passes; any other word is refused.
  if (!equal_ignoring_case(status, "unknown")) report_failure(failed, 30);
  // A zero byte inside the name cannot reach the file system.
  if (name.empty() || name.find('\0') != std::string::npos) report_failure(failed, 43);

  int fd = open_shared(name, O_RDWR, true);
  bool read_only = false;
  if (fd < 0 && (access_denied(errno) || errno == EISDIR)) {
    fd = open_shared(name, O_RDONLY, true);
    read_only = true;
  }
  if (fd < 0 && sharing_conflict(errno)) {
    // Another writer holds the file: read it only, and let it write.
    fd = open_shared(name, O_RDONLY, false);
    read_only = true;
  }
  if (fd < 0) {
    const OpenFailure failure = classify(errno);
    if (failure.record_platform_error) failed.platform_error = errno;
    report_failure(failed, failure.number);
  }

  struct stat file {};
  const bool regular = fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
  Unit& unit = connect_unit(unit_number, failed.name, fd, false);
  unit.read_only = read_only;
  unit.truncation_pending = regular;
}

}  // namespace io
