#include "io/unit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "io/unit_numbers.h"
#include "rt/diagnostics.h"
#include "rt/messages.h"

namespace io {

namespace {

// The units live in a fixed table that is never freed: the console-event
// thread may close them while the main thread is still inside a statement,
// and a closed unit must stay valid memory until the process ends.
constexpr std::size_t max_units = 16;

std::array<Unit, max_units>& unit_table() {
  static auto* table = [] {
    // Every end of the run closes the units, whichever thread ends it.
    rt::at_end_of_run(close_units);
    return new std::array<Unit, max_units>;
  }();
  return *table;
}

bool connected(const Unit& unit) { return unit.handle != platform::no_handle; }

// The unit of a file whose line is open: its first record written (a row's
// x1 part), its line end to come. The line holds the end of the run until it
// is whole. Only the thread of the program's statements writes records; the
// thread that ends the run reads it.
std::atomic<Unit*> open_line{nullptr};

Unit* unit_of_open_line() { return open_line.load(std::memory_order_relaxed); }

// The open line lets go of the end: it is whole, or the statements fail.
[[gnu::cold]] void let_go_of_open_line() {
  open_line.store(nullptr, std::memory_order_relaxed);
  rt::let_go_of_end_of_run();
}
// The statements go on elsewhere while a line is open (the line of a row
// without an x2 part, when the console's prompt follows the table): the line
// stays as the program left it, final, and lets go of the end.
[[gnu::cold]] void leave_open_line() {
  Unit& unit = *unit_of_open_line();
  unit.whole_end.store(unit.written.load(std::memory_order_relaxed), std::memory_order_relaxed);
  let_go_of_open_line();
}

// A record that leaves a line of a file open holds the end first.
[[gnu::noinline]] void open_a_line(Unit& unit) {
  open_line.store(&unit, std::memory_order_relaxed);
  rt::hold_end_of_run();
}

// A record that does not end an open line of its unit (`line`, the open
// line, is another unit's or none). No record is begun once another thread
// is ending the run.
inline void begin_record(Unit& unit, const Unit* line, bool line_end) {
  if (line != nullptr) [[unlikely]] leave_open_line();
  if (line_end || unit.standard_stream) [[likely]] {
    rt::yield_to_the_ending_thread();
  } else {
    open_a_line(unit);
  }
}

inline void note_written(Unit& unit, std::size_t count, bool line_end) {
  const std::uint64_t end = unit.written.load(std::memory_order_relaxed) + count;
  unit.written.store(end, std::memory_order_relaxed);
  if (!line_end) return;
  unit.whole_end.store(end, std::memory_order_relaxed);
  if (unit_of_open_line() == &unit) let_go_of_open_line();
}

// A write refused part-way: a disk file is cut back to its last whole line,
// so that it never ends in part of a record or of a line.
[[noreturn, gnu::cold]] void failed_write(Unit& unit, const platform::WriteResult& result) {
  unit.platform_error = result.error;
  if (unit.disk_file) {
    const std::uint64_t here = unit.written.load(std::memory_order_relaxed) + result.written;
    platform::cut_back(unit.handle, static_cast<std::size_t>(here - unit.whole_end.load(std::memory_order_relaxed)));
  }
  report_failure(unit, rt::write_error);
}

// The bytes of an earlier file that the first record is about to cover, and
// whether the file ends within them; the position is back where it was.
struct Covered {
  std::string bytes;
  bool file_ends = false;  // the earlier file is no longer than `bytes`
  bool known = false;      // read whole and the position set back
};

Covered bytes_to_be_covered(platform::Handle handle, std::size_t count) {
  Covered covered;
  covered.bytes.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const platform::ReadResult read = platform::read(handle, covered.bytes.data() + got, count - got);
    if (read.error != 0) {
      covered.bytes.clear();
      return covered;
    }
    if (read.count == 0) {
      covered.file_ends = true;
      break;
    }
    got += read.count;
  }
  covered.bytes.resize(got);
  covered.known = got == 0 || platform::seek_back(handle, got);
  return covered;
}

// A first record that reached the file only in part: the earlier file's
// bytes go back where it covered them, and what it wrote past the earlier
// file's end is cut, so the earlier file stays as it was.
void put_back(platform::Handle handle, const Covered& covered, std::size_t written) {
  if (written == 0 || !covered.known || !platform::seek_back(handle, written)) return;
  const std::size_t kept = std::min(written, covered.bytes.size());
  if (platform::write_all(handle, std::string_view(covered.bytes).substr(0, kept)).error != 0) return;
  if (covered.file_ends && written > kept) platform::cut_here(handle);
}

// The first record of a unit: a read-only unit fails here (47); over an
// earlier file, the record replaces it (the file is cut after it) only once
// it is whole in the file, and a record that fails part-way gives the earlier
// file back as it was. The record holds the end of the run meanwhile.
[[gnu::cold, gnu::noinline]] void write_first_record(Unit& unit, std::string_view bytes, bool line_end) {
  if (unit.read_only) report_failure(unit, rt::write_to_read_only);
  const bool held = unit_of_open_line() != &unit;
  if (held) rt::hold_end_of_run();
  const Covered covered = bytes_to_be_covered(unit.handle, bytes.size());
  const platform::WriteResult result = platform::write_all(unit.handle, bytes);
  if (result.error != 0) {
    unit.platform_error = result.error;
    put_back(unit.handle, covered, result.written);
    report_failure(unit, rt::write_error);
  }
  // Whatever an earlier file of this name held beyond the first record goes.
  unit.truncation_pending = false;
  if (const platform::ErrorCode error = platform::cut_here(unit.handle)) {
    unit.platform_error = error;
    report_failure(unit, rt::write_error);
  }
  if (held) rt::let_go_of_end_of_run();
  note_written(unit, bytes.size(), line_end);
}

// One record, terminator included, in one write; a short write goes on with
// the rest. The common case costs a few loads and stores besides the write:
// nothing pending at the unit, no end of the run begun, no line held.
void write_record(Unit& unit, std::string_view bytes, bool line_end) {
  if (const Unit* const line = unit_of_open_line(); line != &unit) begin_record(unit, line, line_end);
  if (unit.read_only || unit.truncation_pending) [[unlikely]] return write_first_record(unit, bytes, line_end);
  const platform::WriteResult result = platform::write_all(unit.handle, bytes);
  if (result.error != 0) [[unlikely]] failed_write(unit, result);
  note_written(unit, bytes.size(), line_end);
}

// The end of the run closes a disk file at its last whole line: a write of
// the statements' thread that is stuck, or still under way, reaches nothing
// more, and a line held past the end's wait is cut.
void close_at_whole_line(Unit& unit, platform::Handle handle) {
  if (!unit.disk_file || unit.read_only || unit.truncation_pending) return;
  platform::cut_for_good(handle, unit.whole_end.load(std::memory_order_relaxed));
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
    return &connect_unit(console_output_unit, "CONOUT$", platform::standard_output(), true);
  }
  if (number == console_input_unit) {
    return &connect_unit(console_input_unit, "CONIN$", platform::standard_input(), true);
  }
  return nullptr;
}

Unit& unit_for_statement(std::int32_t number) {
  Unit* unit = find_unit(number);
  if (unit == nullptr) rt::issue_severe(rt::open_failure, {number, std::string_view()});
  return *unit;
}

Unit& connect_unit(std::int32_t number, std::string name, platform::Handle handle, bool standard_stream) {
  Unit* slot = nullptr;
  for (Unit& unit : unit_table()) {
    if (connected(unit) && unit.number == number) {
      if (!unit.standard_stream && unit.handle != handle) platform::close(unit.handle);
      unit.handle = platform::no_handle;
    }
    if (slot == nullptr && !connected(unit)) slot = &unit;
  }
  if (slot == nullptr) {
    if (!standard_stream) platform::close(handle);
    rt::issue_severe(rt::open_failure, {number, std::string_view(name)});
  }
  if (unit_of_open_line() == slot) let_go_of_open_line();  // a line of the unit this slot held before
  slot->number = number;
  slot->name = std::move(name);
  slot->standard_stream = standard_stream;
  slot->read_only = false;
  slot->truncation_pending = false;
  slot->platform_error = 0;
  slot->disk_file = platform::is_disk_file(handle);
  slot->written.store(0, std::memory_order_relaxed);
  slot->whole_end.store(0, std::memory_order_relaxed);
  slot->record.begin();
  slot->handle = handle;
  return *slot;
}

void emit_current_record(Unit& unit) {
  const bool line_end = !unit.record.unterminated();
  write_record(unit, unit.record.finish(), line_end);
  unit.record.begin();
}

void report_failure(Unit& unit, unsigned number) {
  // The failure ends the run from this thread: its line holds nothing more.
  if (unit_of_open_line() != nullptr) let_go_of_open_line();
  if (unit.platform_error != 0) {
    rt::issue_platform_error(unit.platform_error);
    unit.platform_error = 0;
  }
  rt::issue_severe(number, {unit.number, std::string_view(unit.name)});
}

void close_units() {
  for (Unit& unit : unit_table()) {
    if (!connected(unit)) continue;
    const platform::Handle handle = unit.handle.exchange(platform::no_handle);
    if (unit.standard_stream) continue;
    close_at_whole_line(unit, handle);
    if (const platform::ErrorCode error = platform::close(handle)) {
      unit.platform_error = error;
      rt::issue_severe(rt::close_error, {unit.number, std::string_view(unit.name)});
    }
  }
}

}  // namespace io
