// A results file of values of one's own choosing, written as the program
// writes its tables: the five header records, one range of `values` with its
// column header, marker lines, rows and comparison lines, and the closing
// line, through the program's I/O layer into the results unit, with the
// formats the tabulation builds from a layout. For the tests and benchmarks
// that read such files (ulp-plot's); header only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format/format_program.h"
#include "io/statements.h"
#include "io/unit.h"
#include "layout/results_layout.h"
#include "quad/arithmetic.h"
#include "tabulation/Print_Ulp-3.h"
#include "tabulation/kinds.h"
#include "tabulation/ulp48160.h"
#include "tabulation/width.h"

namespace test {

// The formats of a table in layout `l`.
struct ResultsTableFormats {
  explicit ResultsTableFormats(const layout::ResultsLayout& l)
      : header(format::FormatProgram::parse(TABLE_FORMAT_TEXT::HEADER(l))),
        marker(format::FormatProgram::parse(TABLE_FORMAT_TEXT::MARKER(l))),
        row(format::FormatProgram::parse(TABLE_FORMAT_TEXT::ROW(l))),
        x2(format::FormatProgram::parse(TABLE_FORMAT_TEXT::X2(l))) {}
  format::FormatProgram header, marker, row, x2;
  format::FormatProgram x1 = format::FormatProgram::parse("(t3,a, \\)");
  format::FormatProgram text = format::FormatProgram::parse("(a)");
};

// One row of x: its marker line when its ULP differs from `previous_ulp`
// (which it then becomes), the row, and its comparison line.
template <class Real>
void write_results_row(const ResultsTableFormats& f, const Real& x, Real& previous_ulp, Real (&ULP)(const Real&)) {
  const Real u = ULP(x), x1 = quad::add(x, u), x2 = quad::add(x, quad::half(u));
  if (quad::ne(u, previous_ulp)) io::WriteStatement(RESULTS_UNIT, f.marker).end();
  previous_ulp = u;
  const std::int32_t E = row_exponent(x), w = WIDTH(E);
  io::WriteStatement(RESULTS_UNIT, f.row, {[&w] { return w; }}) << x << E << u;
  io::write_list(RESULTS_UNIT, {});
  io::WriteStatement(RESULTS_UNIT, f.x1) << (quad::gt(x1, x) ? "x1 >x" : quad::eq(x1, x) ? "x1 =x" : "x1 <x");
  if (quad::eq(x2, x)) {
    io::write_list(RESULTS_UNIT, {";  x2 =x"});
  } else if (quad::gt(x2, x)) {
    io::WriteStatement(RESULTS_UNIT, f.x2) << ";  x2 >x!   x2 =" << x2;
  }
}

// The whole file of one range of `values`, into the file `name` (replaced).
template <class Real>
void write_results_table(const std::string& name, const layout::ResultsLayout& l, std::span<const Real> values,
                         Real (&ULP)(const Real&)) {
  const ResultsTableFormats f(l);
  io::open_unit(RESULTS_UNIT, name, "unknown");
  io::WriteStatement(RESULTS_UNIT, f.text) << " Format: x =s*2^E*Semnificand";
  io::write_list(RESULTS_UNIT, {});
  for (const std::string_view text : {"ULP =2^(E+1-P)", "x1 =x +ULP(x)", "x2 =x +ULP(x)/2."})
    io::write_list(RESULTS_UNIT, {text});
  io::write_list(RESULTS_UNIT, {});
  io::WriteStatement(RESULTS_UNIT, f.header) << " x" << "EXPONENT" << "ULP(x)";
  Real previous_ulp{};
  for (const Real& x : values) write_results_row(f, x, previous_ulp, ULP);
  io::WriteStatement(RESULTS_UNIT, f.marker).end();
  io::close_units();
}

}  // namespace test
