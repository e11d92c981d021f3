// The READ statements on a unit: records come from the unit's file
// stream through one RecordReader, and a failed read is reported on the
// unit, with the platform's error code recorded first when there is one.
#include <cstddef>
#include <optional>
#include <span>

#include "io/input_record.h"
#include "io/list_input.h"
#include "io/statements.h"
#include "io/unit.h"
#include "rt/messages.h"

namespace io {
using format::EntryKind;
using format::FormatEntry;

namespace {

// The reader keeps what a terminal delivered beyond a record for the next
// statement, so there is one per input descriptor.
RecordReader& reader_of(const Unit& unit) {
  static std::optional<RecordReader> reader;
  if (!reader || reader->handle() != unit.handle) reader.emplace(unit.handle);
  return *reader;
}

// The width of the format's A descriptor; 0 for an A without a width.
std::size_t a_width(const FormatProgram& format) {
  for (const FormatEntry& entry : format.entries()) {
    if (entry.kind == EntryKind::data_a) return entry.has_width ? static_cast<std::size_t>(entry.width.value) : 0;
  }
  return 0;
}

void finish(Unit& unit, const RecordReader& reader, InputFailure failure) {
  if (failure == InputFailure::none) return;
  unit.platform_error = reader.platform_error();
  report_failure(unit, static_cast<unsigned>(failure));
}

}  // namespace

void read_list(std::int32_t unit_number, std::initializer_list<InputItem> items) {
  Unit& unit = unit_for_statement(unit_number);
  RecordReader& reader = reader_of(unit);
  finish(unit, reader, read_list_items(reader, std::span(items.begin(), items.size())));
}

void read_formatted(std::int32_t unit_number, const FormatProgram& format, std::span<char> variable) {
  Unit& unit = unit_for_statement(unit_number);
  if (!format.valid()) report_failure(unit, rt::format_syntax_error);
  RecordReader& reader = reader_of(unit);
  finish(unit, reader, read_a_field(reader, a_width(format), variable));
}

}  // namespace io
