// The output statements: formatted WRITE on a unit, list-directed WRITE of
// character values, and the internal WRITE into a character variable.
#include <algorithm>
#include <string_view>

#include "format/edit.h"
#include "io/statements.h"
#include "io/unit.h"
#include "rt/diagnostics.h"
#include "rt/messages.h"

namespace io {

using format::EntryKind;
using format::FormatEntry;
using format::FormatWalk;
using format::RealEditing;
using format::edit_a;
using format::edit_e;
using format::edit_i;

namespace {

// A walk that finds no data descriptor has its own message; every other walk failure is reported
// as a format expression error.
rt::MessageNumber message_of(format::WalkFailure failure) {
  return failure == format::WalkFailure::no_data_descriptor ? rt::no_data_descriptor : rt::format_expression_error;
}

// An internal WRITE has no Unit, so its diagnostics show unit 0 and this name.
constexpr std::int32_t internal_file_unit = 0;
constexpr std::string_view internal_file_name = "internal file";

}  // namespace

// The walk's view of a formatted WRITE on a unit: records in the unit's buffer.
struct UnitSink {
  WriteStatement& statement;
  Unit& unit;

  // The index is checked against the count bound at construction before the array is read: with
  // two expressions bound, index 2 fails rather than calling an empty slot.
  std::int32_t variable(int index) {
    if (static_cast<std::size_t>(index) >= statement.variable_count_) fail(rt::format_expression_error);
    return statement.variables_[static_cast<std::size_t>(index)]();
  }
  void tab(std::int32_t column) { unit.record.tab(column); }
  void literal(std::string_view text) { unit.record.put(text); }
  void slash() { emit_current_record(unit); }
  // Marks the record so that emit_current_record writes it without CR LF.
  void backslash() { unit.record.set_unterminated(); }
  // When the walk starts the format over, the current record goes out and the remaining values
  // start a new one.
  void reversion() { emit_current_record(unit); }
  [[noreturn]] void fail(unsigned number) { report_failure(unit, number); }
  [[noreturn]] void fail(format::WalkFailure failure) { fail(message_of(failure)); }

  // The data descriptor for the next value, which must be of `kind` (or of
  // `other`): a mismatch is error 61.
  const FormatEntry& data(EntryKind kind, EntryKind other) {
    // The control entries that the walk passes on its way to the next data descriptor act on the
    // record through this sink.
    const FormatEntry& entry = *statement.walk_.next(*this, true);
    if (entry.kind != kind && entry.kind != other) fail(rt::format_type_mismatch);
    return entry;
  }
};

WriteStatement::WriteStatement(std::int32_t unit, const FormatProgram& format,
                               std::initializer_list<VariableExpression> variables)
    : unit_(&unit_for_statement(unit)), walk_(format) {
  // The unit is bound first, so a syntax error is reported with the unit's number and name.
  if (!format.valid()) report_failure(*unit_, rt::format_syntax_error);
  // More than max_variables fails before the copy, so the copy never runs past variables_.
  if (variables.size() > max_variables) report_failure(*unit_, rt::format_expression_error);
  std::copy(variables.begin(), variables.end(), variables_.begin());
  variable_count_ = variables.size();
  unit_->record.begin();
}

// A temporary statement ends at the end of its full expression; ended_ keeps an explicit end()
// followed by the destructor from emitting twice.
WriteStatement::~WriteStatement() { end(); }

WriteStatement& WriteStatement::operator<<(std::string_view value) {
  UnitSink sink{*this, *unit_};
  const FormatEntry& entry = sink.data(EntryKind::data_a, EntryKind::data_a);
  // A plain A descriptor takes the value's own length: "abc" fills 3 columns, while A10 fills 10.
  const std::size_t width =
      entry.has_width ? static_cast<std::size_t>(walk_.width()) : value.size();
  edit_a(unit_->record.field(width), value);
  return *this;
}

WriteStatement& WriteStatement::operator<<(std::int32_t value) {
  UnitSink sink{*this, *unit_};
  sink.data(EntryKind::data_i, EntryKind::data_i);
  edit_i(unit_->record.field(static_cast<std::size_t>(walk_.width())), walk_.digits(), value);
  return *this;
}

template <class Value>
void WriteStatement::edit_real(const Value& value) {
  UnitSink sink{*this, *unit_};
  const FormatEntry& entry = sink.data(EntryKind::data_e, EntryKind::data_d);
  // D editing applies only to a D descriptor; E and D are the only kinds data() lets through here.
  const RealEditing editing{walk_.digits(), walk_.scale(),
                            entry.kind == EntryKind::data_e ? 'E' : 'D'};
  edit_e(unit_->record.field(static_cast<std::size_t>(walk_.width())), editing, value);
}

WriteStatement& WriteStatement::operator<<(float value) {
  edit_real(value);
  return *this;
}
WriteStatement& WriteStatement::operator<<(double value) {
  edit_real(value);
  return *this;
}
WriteStatement& WriteStatement::operator<<(const quad::Binary128& value) {
  edit_real(value);
  return *this;
}

void WriteStatement::end() {
  if (ended_) return;
  // The flag is set before the walk runs, so even a failing end() is not repeated by the
  // destructor.
  ended_ = true;
  UnitSink sink{*this, *unit_};
  // Trailing literals and tabs after the last value are applied before the record goes out.
  walk_.next(sink, false);
  emit_current_record(*unit_);
}

void write_list(std::int32_t unit_number, std::initializer_list<std::string_view> values) {
  constexpr std::size_t line_length = 80;
  Unit& unit = unit_for_statement(unit_number);
  RecordBuffer& record = unit.record;
  record.begin();
  record.put(" ");
  for (const std::string_view value : values) {
    // A value that would run past the line goes to a line of its own.
    if (record.text().size() > 1 && record.text().size() + value.size() > line_length) {
      emit_current_record(unit);
      record.put(" ");
    }
    record.put(value);
  }
  // With no values this emits the single blank.
  emit_current_record(unit);
}

namespace {

// The walk's view of an internal WRITE: the record is the variable itself.
struct InternalSink {
  std::span<char> record;
  std::size_t position = 0;

  std::int32_t variable(int) { fail(rt::format_expression_error); }
  // Converts the 1-based column to a position; its range is checked only when a field is taken.
  void tab(std::int32_t column) { position = static_cast<std::size_t>(column - 1); }
  void literal(std::string_view text) { text.copy(field(text.size()).data(), text.size()); }
  // An internal file here is one record, so a second record (slash or reversion) fails.
  void slash() { fail(rt::too_many_records); }
  void backslash() {}
  void reversion() { fail(rt::too_many_records); }
  [[noreturn]] void fail(unsigned number) {
    rt::issue_severe(number, {internal_file_unit, internal_file_name});
  }
  [[noreturn]] void fail(format::WalkFailure failure) { fail(message_of(failure)); }

  std::span<char> field(std::size_t width) {
    // Written so position + width cannot overflow: with a 10-character variable at position 8,
    // width 3 fails because 8 > 7.
    if (width > record.size() || position > record.size() - width) fail(rt::record_overflow);
    const std::span<char> columns = record.subspan(position, width);
    position += width;
    return columns;
  }
};

}  // namespace

void write_internal(std::span<char> variable, const FormatProgram& format, std::int32_t value) {
  InternalSink sink{variable};
  if (!format.valid()) sink.fail(rt::format_syntax_error);
  // Columns the format never reaches stay blank.
  std::fill(variable.begin(), variable.end(), ' ');
  FormatWalk walk(format);
  const FormatEntry& entry = *walk.next(sink, true);
  // The first data descriptor must be I, since the only value is an integer.
  if (entry.kind != EntryKind::data_i) sink.fail(rt::format_type_mismatch);
  edit_i(sink.field(static_cast<std::size_t>(walk.width())), walk.digits(), value);
  walk.next(sink, false);
}

}  // namespace io
