#include "io/unit.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <utility>

#include "io/statements.h"
#include "rt/diagnostics.h"

namespace io {

namespace {

// The units live in a fixed table that is never freed: the console-event
// thread may close them while the main thread is still inside a statement,
// and a closed unit must stay valid memory until the process ends.
constexpr std::size_t max_units = 16;

std::array<Unit, max_units>& unit_table() {
  static auto* table = new std::array<Unit, max_units>;
  return *table;
}

bool connected(const Unit& unit) { return unit.fd >= 0; }

bool is_regular_file(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A failed write to a disk file is cut back to where its record began, so the
// file never ends in half a record.
void mend_after_failed_write(Unit& unit, std::size_t written) {
  if (!unit.regular_file) return;
  const off_t here = lseek(unit.fd, 0, SEEK_CUR);
  if (here < 0) return;
  const off_t start = here - static_cast<off_t>(written);
  if (ftruncate(unit.fd, start) == 0) lseek(unit.fd, start, SEEK_SET);
}

}  // namespace

Unit* find_unit(std::int32_t number) {
  // Statements mostly go to the unit the one before went to: that unit is
  // checked first. (Only a hint: it is checked as any other.)
  static std::atomic<Unit*> last_found{nullptr};
  Unit* const last = last_found.load(std::memory_order_relaxed);
  if (last != nullptr && connected(*last) && last->number == number) return last;
  for (Unit& unit : unit_table()) {
    if (connected(unit) && unit.number == number) {
      last_found.store(&unit, std::memory_order_relaxed);
      return &unit;
    }
  }
  if (number == console_output_unit) {
    return &connect_unit(console_output_unit, "CONOUT$", STDOUT_FILENO, true);
  }
  if (number == console_input_unit) {
    return &connect_unit(console_input_unit, "CONIN$", STDIN_FILENO, true);
  }
  return nullptr;
}

Unit& connect_unit(std::int32_t number, std::string name, int fd, bool standard_stream) {
  Unit* slot = nullptr;
  for (Unit& unit : unit_table()) {
    if (connected(unit) && unit.number == number) {
      if (!unit.standard_stream && unit.fd != fd) close(unit.fd);
      unit.fd = -1;
    }
    if (slot == nullptr && !connected(unit)) slot = &unit;
  }
  if (slot == nullptr) {
    if (!standard_stream) close(fd);
    rt::issue_severe(30, {number, std::string_view(name)});
  }
  slot->number = number;
  slot->name = std::move(name);
  slot->standard_stream = standard_stream;
  slot->read_only = false;
  slot->truncation_pending = false;
  slot->platform_error = 0;
  slot->regular_file = is_regular_file(fd);
  slot->record.begin();
  slot->fd = fd;
  return *slot;
}

namespace {

// write(2) as a direct system call. The record write is never a cancellation
// point of ours, and the C library's cancellation bookkeeping, which it does
// for every write once the process has a second thread (the console-event
// thread), costs a measurable share of a record's write.
ssize_t write_bytes(int fd, const char* bytes, std::size_t count) {
  return syscall(SYS_write, fd, bytes, count);
}

// One record, terminator included, in one write(); a short write goes on
// with the rest.
void write_record(Unit& unit, std::string_view bytes) {
  if (unit.read_only) report_failure(unit, 47);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write_bytes(unit.fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      unit.platform_error = n < 0 ? errno : ENOSPC;
      mend_after_failed_write(unit, written);
      report_failure(unit, 38);
    }
    written += static_cast<std::size_t>(n);
  }
  if (unit.truncation_pending) {
    // Whatever an earlier file of this name held beyond the first record goes.
    unit.truncation_pending = false;
    const off_t here = lseek(unit.fd, 0, SEEK_CUR);
    if (here < 0 || ftruncate(unit.fd, here) != 0) {
      unit.platform_error = errno;
      report_failure(unit, 38);
    }
  }
}

}  // namespace

void emit_record(Unit& unit, std::string_view text, bool terminated) {
  if (!terminated) {
    write_record(unit, text);
    return;
  }
  std::string& bytes = unit.output;
  bytes.assign(text);
  bytes.append("\r\n");
  write_record(unit, bytes);
}

void emit_current_record(Unit& unit) {
  write_record(unit, unit.record.finish());
  unit.record.begin();
}

void report_failure(Unit& unit, unsigned number) {
  if (unit.platform_error != 0) {
    rt::issue_platform_error(unit.platform_error);
    unit.platform_error = 0;
  }
  rt::issue_severe(number, {unit.number, std::string_view(unit.name)});
}

void close_units() {
  for (Unit& unit : unit_table()) {
    if (!connected(unit)) continue;
    const int fd = std::exchange(unit.fd, -1);
    if (unit.standard_stream) continue;
    // On Linux the descriptor is released even when close reports EINTR.
    if (close(fd) != 0 && errno != EINTR) {
      unit.platform_error = errno;
      rt::issue_severe(28, {unit.number, std::string_view(unit.name)});
    }
  }
}

}  // namespace io
