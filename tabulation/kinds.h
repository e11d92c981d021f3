// One description per real kind: everything that tells the kinds apart in
// the dialog and in the tables (the kind number, the range array, the table's
// formats and the count of hyphens of its marker and closing lines). The
// code of the dialog and of the tabulation is the same for the three.
#pragma once

#include <cstdint>
#include <string>

#include "layout/results_layout.h"
#include "quad/real_format.h"

// The formats of a table, from the layout of its rows.
namespace TABLE_FORMAT_TEXT {

inline std::string TAB(int column) { return "t" + std::to_string(column); }

// 1P<letter><width>.<decimals>: the edit descriptor of every real field.
inline std::string REAL(const layout::ResultsLayout& l, int width) {
  return "1p" + std::string(1, l.letter) + std::to_string(width) + "." + std::to_string(l.decimals);
}

// " x", "EXPONENT", "ULP(x)" at their columns.
inline std::string HEADER(const layout::ResultsLayout& l) {
  return "(" + TAB(l.x_heading) + ",a, " + TAB(l.exponent_heading) + ",a, " + TAB(l.ulp_heading) + ",a)";
}

// The line of hyphens.
inline std::string MARKER(const layout::ResultsLayout& l) { return "(" + std::to_string(l.hyphens) + "('-'))"; }

// An empty record, then x, E (its width w given at run time) and ULP(x).
inline std::string ROW(const layout::ResultsLayout& l) {
  return "(/, " + REAL(l, l.x_width) + ", " + TAB(l.exponent_column) + ", I<w>, " + TAB(l.ulp_column) + ", " +
         REAL(l, l.ulp_width) + ")";
}

// The text of a comparison line that goes before x2, then x2.
inline std::string X2(const layout::ResultsLayout& l) { return "(a, " + REAL(l, l.ulp_width) + ")"; }

}  // namespace TABLE_FORMAT_TEXT

// The kind number (the bytes of a value: 4, 8, 16) is its format's; the
// layout of its table rows is the results file's for that kind.
template <class Real>
struct KIND_DESCRIPTION {
  static constexpr std::int32_t KIND = quad::RealFormat<Real>::kind;
  static constexpr const layout::ResultsLayout& LAYOUT = *layout::layout_of_kind(KIND);
  static constexpr std::int32_t DASH_COUNT = LAYOUT.hyphens;
};

// The range arrays, one per kind: xStart, xEnd, xStep. Zero at the start of
// the run; a value that an answer leaves out keeps what the range before had.
template <class Real>
inline Real RANGE[3] = {};
