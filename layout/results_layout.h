// The rows of a results file, kind by kind: where each column starts, how
// wide each field is, how its reals are edited, and how many hyphens make
// its marker and closing lines. The program writes its tables by it
// (tabulation/kinds.h builds the table's formats from it) and ulp-plot reads
// them by it (plot/results_file.cpp), so neither has a column of its own.
// Columns count from 1; every field is right-justified in its columns.
#pragma once

#include <array>

namespace layout {

struct ResultsLayout {
  int kind;              // 4, 8 or 16
  // Every real field (x, ULP(x), and x2 in a comparison line) is edited as
  // 1P<letter><width>.<decimals>: one digit before the point.
  char letter;           // 'E' or 'D'
  int decimals;          // digits after the point
  int x_width;           // x: columns 1 to x_width
  int exponent_column;   // E: from this column, as wide as its digits and sign
  int ulp_column;        // ULP(x): columns ulp_column to ulp_column + ulp_width - 1
  int ulp_width;         // also the width of x2 in a comparison line
  // The column header: where " x", "EXPONENT" and "ULP(x)" start.
  int x_heading;
  int exponent_heading;
  int ulp_heading;
  int hyphens;           // of the marker and closing lines

  constexpr int digits() const { return decimals + 1; }
  constexpr int row_length() const { return ulp_column - 1 + ulp_width; }
};

inline constexpr std::array<ResultsLayout, 3> results_layouts{{
    {4, 'E', 7, 16, 22, 32, 14, 3, 19, 33, 45},
    {8, 'E', 16, 24, 29, 38, 23, 3, 26, 39, 61},
    {16, 'D', 34, 40, 44, 50, 40, 3, 40, 50, 89},
}};

// The layout of kind 4, 8 or 16; nullptr for any other number.
constexpr const ResultsLayout* layout_of_kind(int kind) {
  for (const ResultsLayout& layout : results_layouts)
    if (layout.kind == kind) return &layout;
  return nullptr;
}

}  // namespace layout
