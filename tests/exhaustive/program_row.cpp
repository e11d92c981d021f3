// The row as the program writes it. A WRITE on the results unit hands each
// record to the system the moment it is complete; here the same format
// programs are walked with the same record buffer and the same editing, and
// the records stay in memory, so that every thread can write rows of its own.
#include <stdexcept>
#include <string_view>

#include "format/edit.h"
#include "format/format_program.h"
#include "format/format_walk.h"
#include "io/record.h"
#include "quad/arithmetic.h"
#include "quad/real_format.h"
#include "tabulation/kinds.h"
#include "tabulation/ulp48160.h"
#include "tabulation/width.h"
#include "row.h"

namespace exhaustive {
namespace {

using format::EntryKind;
using format::FormatEntry;
using format::FormatProgram;

// One formatted WRITE whose records end up in `records`, built in `record`
// (a unit's buffer, kept from statement to statement as a unit keeps it).
// The walk evaluates the one variable format expression of a row (the width
// of E) as `variable`.
class MemoryWrite {
 public:
  MemoryWrite(const FormatProgram& program, std::int32_t variable, io::RecordBuffer& record,
              std::string (&records)[2])
      : walk_(program), record_(record), variable_(variable), records_(records) {
    if (!program.valid()) throw std::logic_error("a table format does not parse");
    record_.begin();
  }

  MemoryWrite& operator<<(float value) {
    const FormatEntry& entry = data(EntryKind::data_e);
    const format::RealEditing editing{walk_.digits(), walk_.scale(), entry.kind == EntryKind::data_e ? 'E' : 'D'};
    format::edit_e(record_.field(static_cast<std::size_t>(walk_.width())), editing, value);
    return *this;
  }
  MemoryWrite& operator<<(std::int32_t value) {
    data(EntryKind::data_i);
    format::edit_i(record_.field(static_cast<std::size_t>(walk_.width())), walk_.digits(), value);
    return *this;
  }
  MemoryWrite& operator<<(std::string_view value) {
    const FormatEntry& entry = data(EntryKind::data_a);
    format::edit_a(record_.field(entry.has_width ? static_cast<std::size_t>(walk_.width()) : value.size()), value);
    return *this;
  }
  // Completes the walk and the last record; returns how many records it wrote.
  int end() {
    walk_.next(*this, false);
    emit();
    return count_;
  }

  // The walk's sink.
  std::int32_t variable(int) const { return variable_; }
  void tab(std::int32_t column) { record_.tab(column); }
  void literal(std::string_view text) { record_.put(text); }
  void slash() { emit(); }
  void backslash() { record_.set_unterminated(); }
  void reversion() { emit(); }
  [[noreturn]] void fail(format::WalkFailure) { throw std::logic_error("a table format cannot place its values"); }

 private:
  const FormatEntry& data(EntryKind kind) {
    const FormatEntry* entry = walk_.next(*this, true);
    const bool real = kind == EntryKind::data_e && entry->kind == EntryKind::data_d;
    if (entry->kind != kind && !real) throw std::logic_error("a table format does not suit its values");
    return *entry;
  }
  void emit() {
    if (count_ == 2) throw std::logic_error("a table statement writes more records than a row has");
    records_[count_++].assign(record_.text());
    record_.begin();
  }

  format::FormatWalk walk_;
  io::RecordBuffer& record_;
  std::int32_t variable_;
  std::string (&records_)[2];
  int count_ = 0;
};

struct Formats {
  FormatProgram row = FormatProgram::parse(TABLE_FORMAT_TEXT::ROW(KIND_DESCRIPTION<float>::LAYOUT));
  FormatProgram x2 = FormatProgram::parse(TABLE_FORMAT_TEXT::X2(KIND_DESCRIPTION<float>::LAYOUT));
};

const Formats& formats() {
  static const Formats parsed;
  return parsed;
}

// How the tabulation names the outcome of a comparison with x.
Comparison compared(float neighbour, float x) {
  return quad::gt(neighbour, x) ? Comparison::greater : quad::eq(neighbour, x) ? Comparison::equal
                                                                                : Comparison::less_or_unordered;
}

}  // namespace

void program_row(float x, Row& row) {
  thread_local io::RecordBuffer record;
  thread_local std::string records[2];
  const float u = ULP4(x);
  const float x1 = quad::add(x, u);
  const float x2 = quad::add(x, quad::half(u));
  const std::int32_t E = row_exponent(x);
  row.exponent = E;
  row.ulp_bits = quad::RealFormat<float>::to_bits(u);

  // The row's leading slash ends the record before it: the row is the second.
  MemoryWrite write_row(formats().row, WIDTH(E), record, records);
  write_row << x << E << u;
  if (write_row.end() != 2 || !records[0].empty()) throw std::logic_error("a row is not one record after a slash");
  row.record.assign(records[1]);

  row.x1 = compared(x1, x);
  row.x2 = compared(x2, x);
  row.x2_record.clear();
  if (row.x2 == Comparison::greater) {
    MemoryWrite write_x2(formats().x2, 0, record, records);
    write_x2 << std::string_view(x2_greater_text) << x2;
    write_x2.end();
    row.x2_record.assign(records[0]);
  }
}

}  // namespace exhaustive
