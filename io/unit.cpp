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

// The unit whose last record left its line open for a record still to come
// (a row's comparison line between its x1 and x2 parts): the line holds the
// end of the run until it is whole. Only the thread of the program's
// statements writes records.
Unit* open_line = nullptr;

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

// One record, terminator included, in one write; a short write goes on with
// the rest. A record that fails part-way is taken back: a later record is
// cut back to where it began, so a disk file never ends in half a record;
// the first record over an earlier file gives the earlier file back as it
// was (that file is replaced only once a first record is whole in it).
//
// The end of the run never cuts a file's record or line in two: the write of
// a record to a file holds the end of the run, and so does a line of a file
// left open until the record that ends it. No record is begun once another
// thread is ending the run, except the one that ends a line left open.
void write_record(Unit& unit, std::string_view bytes, bool line_end) {
  const bool holds = !unit.standard_stream;
  if (open_line != &unit) {
    // A line of another unit stays as it is (the line of a row without an
    // x2 part, when the console's prompt follows the table).
    if (std::exchange(open_line, nullptr) != nullptr) rt::let_go_of_end_of_run();
    if (holds) {
      rt::hold_end_of_run();
    } else {
      rt::yield_to_the_ending_thread();
    }
  }
  if (unit.read_only) report_failure(unit, rt::write_to_read_only);
  Covered covered;
  if (unit.truncation_pending) covered = bytes_to_be_covered(unit.handle, bytes.size());
  const platform::WriteResult result = platform::write_all(unit.handle, bytes);
  if (result.error != 0) {
    unit.platform_error = result.error;
    if (unit.truncation_pending) {
      put_back(unit.handle, covered, result.written);
    } else if (unit.disk_file) {
      platform::cut_back(unit.handle, result.written);
    }
    report_failure(unit, rt::write_error);
  }
  if (unit.truncation_pending) {
    // Whatever an earlier file of this name held beyond the first record goes.
    unit.truncation_pending = false;
    if (const platform::ErrorCode error = platform::cut_here(unit.handle)) {
      unit.platform_error = error;
      report_failure(unit, rt::write_error);
    }
  }
  open_line = holds && !line_end ? &unit : nullptr;
  if (holds && line_end) rt::let_go_of_end_of_run();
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
  if (open_line == slot) {  // a line of the unit this slot held before
    open_line = nullptr;
    rt::let_go_of_end_of_run();
  }
  slot->number = number;
  slot->name = std::move(name);
  slot->standard_stream = standard_stream;
  slot->read_only = false;
  slot->truncation_pending = false;
  slot->platform_error = 0;
  slot->disk_file = platform::is_disk_file(handle);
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
  if (unit.platform_error != 0) {
    rt::issue_platform_error(unit.platform_error);
    unit.platform_error = 0;
  }
  rt::issue_severe(number, {unit.number, std::string_view(unit.name)});
}

void close_units() {
  for (Unit& unit : unit_table()) {
    if (!connected(unit)) continue;
    const platform::Handle handle = std::exchange(unit.handle, platform::no_handle);
    if (unit.standard_stream) continue;
    if (const platform::ErrorCode error = platform::close(handle)) {
      unit.platform_error = error;
      rt::issue_severe(rt::close_error, {unit.number, std::string_view(unit.name)});
    }
  }
}

}  // namespace io
