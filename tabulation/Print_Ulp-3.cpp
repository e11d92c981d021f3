#include "tabulation/Print_Ulp-3.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "format/format_program.h"
#include "io/progress.h"
#include "io/statements.h"
#include "quad/arithmetic.h"
#include "tabulation/comparison_labels.h"
#include "tabulation/kinds.h"
#include "tabulation/ulp48160.h"
#include "tabulation/width.h"

namespace {

// What tells the three tables apart: their formats, parsed once per kind.
struct TableFormats {
  format::FormatProgram header;  // " x", "EXPONENT", "ULP(x)"
  format::FormatProgram marker;  // the line of hyphens
  format::FormatProgram row;     // x, E (width w), ULP(x)
  format::FormatProgram x2;      // the comparison text and x2
};

template <class Real>
const TableFormats& TABLE_FORMATS() {
  const layout::ResultsLayout& l = KIND_DESCRIPTION<Real>::LAYOUT;
  static const TableFormats formats{
      format::FormatProgram::parse(TABLE_FORMAT_TEXT::HEADER(l)), format::FormatProgram::parse(TABLE_FORMAT_TEXT::MARKER(l)),
      format::FormatProgram::parse(TABLE_FORMAT_TEXT::ROW(l)), format::FormatProgram::parse(TABLE_FORMAT_TEXT::X2(l))};
  return formats;
}

// The comparison texts, made of the labels that the dialog filled.
struct ComparisonTexts {
  format::FormatProgram x1_format = format::FormatProgram::parse("(t3,a, \\)");
  std::string x2_equal = std::string(";  ").append(LABEL(X2_EQUAL));
  std::string x2_greater = std::string(";  ").append(LABEL(X2_GREATER)).append("!   x2 =");
};

const ComparisonTexts& COMPARISON_TEXTS() {
  static const ComparisonTexts texts;
  return texts;
}

// One range of any kind: the three entry points differ only in their kind and
// its ULP routine. Inlined into each of them, so that a traceback from a table
// shows the entry point of its kind (below the rows of this body) with the
// line of the statement that failed.
template <class Real>
[[gnu::always_inline]] inline void PRINT_ULP(const Real (&range)[3], Real (&ULP)(const Real&)) {
  const TableFormats& formats = TABLE_FORMATS<Real>();
  const ComparisonTexts& texts = COMPARISON_TEXTS();
  io::write_list(RESULTS_UNIT, {});
  io::WriteStatement(RESULTS_UNIT, formats.header) << " x" << "EXPONENT" << "ULP(x)";

  Real previous_ulp{};
  const std::int32_t row_count =
      quad::to_int32(quad::div(quad::add(quad::sub(range[1], range[0]), range[2]), range[2]));
  Real x = range[0];
  const Real step = range[2];
  if (row_count <= 0) return;

  io::TableProgress progress(row_count);
  // Counted down, so that a row count of 2^31 - 1 ends without overflow.
  for (std::int32_t rows_left = row_count; rows_left > 0; --rows_left) {
    const Real u = ULP(x);
    const Real x1 = quad::add(x, u);
    const Real x2 = quad::add(x, quad::half(u));
    if (quad::ne(u, previous_ulp)) io::WriteStatement(RESULTS_UNIT, formats.marker).end();

    const std::int32_t E = row_exponent(x);
    const std::int32_t w = WIDTH(E);
    io::WriteStatement(RESULTS_UNIT, formats.row, {[&w] { return w; }}) << x << E << u;
    io::write_list(RESULTS_UNIT, {});

    // The x1 part leaves its record open; the x2 part continues that line, or
    // (when x2 is unordered with x) nothing does until the next output.
    const COMPARISON_LABEL x1_label = quad::gt(x1, x) ? X1_GREATER : quad::eq(x1, x) ? X1_EQUAL : X1_LESS;
    io::WriteStatement(RESULTS_UNIT, texts.x1_format) << LABEL(x1_label);
    if (quad::eq(x2, x)) {
      io::write_list(RESULTS_UNIT, {texts.x2_equal});
    } else if (quad::gt(x2, x)) {
      io::WriteStatement(RESULTS_UNIT, formats.x2) << texts.x2_greater << x2;
    }

    previous_ulp = u;
    x = quad::add(x, step);
    progress.row_done();
  }
}

}  // namespace

void PRINT_ULP4(const float (&range)[3]) { PRINT_ULP(range, ULP4); }

void PRINT_ULP8(const double (&range)[3]) { PRINT_ULP(range, ULP8); }

void PRINT_ULP16(const quad::Binary128 (&range)[3]) { PRINT_ULP(range, ULP16); }
