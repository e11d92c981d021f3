// Internal to io/ (its tests use it too); other folders use io's public headers.
// Units: the numbered I/O connections. The console output unit -1 (standard
// output, "CONOUT$") and the console input unit -4 (standard input, "CONIN$")
// are connected at their first use; the results unit 1 by its OPEN.
//
// A unit owns its output record buffer; each finished record goes to the
// operating system in one write, nothing is buffered anywhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/record.h"
#include "platform/platform.h"

namespace io {

struct Unit {
  std::int32_t number = 0;
  std::string name;                 // the name shown in every diagnostic about the unit
  // Closed by the end of the run, on whichever thread ends it, while the
  // thread of the statements may be using it.
  std::atomic<platform::Handle> handle{platform::no_handle};
  bool standard_stream = false;     // left open when the unit is closed
  bool read_only = false;           // connected by an OPEN fallback: the first write is error 47
  bool truncation_pending = false;  // cut the file after the first record written
  platform::ErrorCode platform_error = 0;  // the system's code of the failure being reported
  bool disk_file = false;           // a failed write, and the end of the run, cut it to its last whole line
  RecordBuffer record;              // the output record being built
  // Written by the thread of the statements, read by the end of the run: the
  // bytes this run has put in the file (which it writes from its start), and
  // the end of the last line that is final (ended, or left open by the
  // program for good).
  std::atomic<std::uint64_t> written{0};
  std::atomic<std::uint64_t> whole_end{0};
};

// The unit of that number, connecting a console unit at its first use;
// nullptr for a unit that is not connected.
Unit* find_unit(std::int32_t number);

// The unit of that number, which a statement is about to use; a unit that
// is not connected is an open failure (30).
Unit& unit_for_statement(std::int32_t number);

// Connects `number` to an open stream (a unit already connected under that
// number is closed first). The stream now belongs to the unit unless
// `standard_stream` is set.
Unit& connect_unit(std::int32_t number, std::string name, platform::Handle handle, bool standard_stream);

// Hands the unit's record buffer to the operating system in one write, with
// CR LF unless its terminator flag is set, and begins a fresh record. Reports
// 47 (read-only) and 38 (refused write, or the cut of a pending truncation
// refused).
void emit_current_record(Unit& unit);

// The platform error line when the unit has a recorded code, then the severe
// diagnostic `number` with the unit's number and name.
[[noreturn]] void report_failure(Unit& unit, unsigned number);

// Closes every connected unit (standard streams stay open, nothing is
// appended); a failure is the severe diagnostic 28. A disk file ends with its
// last whole line: a line that the end of the run cut short (its writer
// stuck in a write, or still at work on another thread) goes.
void close_units();

}  // namespace io
