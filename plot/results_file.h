// Reading a results file of the ulp program, one line at a time.
//
// A results file holds a five-line header and then one block per range: a
// blank record, a column header, and for every row an optional marker line of
// hyphens, the row (x, E, ULP(x)) and its comparison line. read_results walks
// such a file in one pass and hands every row to a sink, with the kind of the
// file (4, 8 or 16, known from the column header), the number of its range and
// whether a marker line came before it. Its columns are those of
// layout/results_layout.h, the program's own. A file that is not a results file, or
// a line that does not fit the layout, raises ResultsError with the line number.
// A file cut at any record end (a stopped run) reads as far as it goes.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "layout/results_layout.h"

namespace plot {

// One real field of the file (x, ULP(x) or x2, edited as its kind's layout says).
struct Real {
  enum class Class { finite, zero, infinite, nan, asterisks };
  Class cls = Class::zero;
  bool negative = false;      // finite or infinite values only
  double mantissa = 0;        // finite: the printed digits, 1 <= mantissa < 10
  int exponent10 = 0;         // finite: the printed decimal exponent
  double log2_magnitude = 0;  // finite: log2 |value|, computed from the digits and the exponent

  bool placeable() const { return cls == Class::finite || cls == Class::zero || cls == Class::infinite; }
};

// Parses a real field whose edited form has `digits` significant digits and
// uses `letter` ('E' or 'D') before a two-digit exponent. Leading blanks are
// part of the field. Returns false (and leaves `out` unspecified) for text
// that is no edited value.
bool parse_real_field(std::string_view field, int digits, char letter, Real& out);

enum class Comparison {
  rounds_up,  // "x2 >x": x + ULP(x)/2 rounds up
  stays,      // "x2 =x": x + ULP(x)/2 ties back to x
  unordered,  // "x1 <x" and no x2 part: x is a NaN
  missing,    // the file ends before the row's comparison line
};

struct Row {
  long long range = 0;       // 1 for the first range of the file
  long long line = 0;        // line number of the row
  bool after_marker = false; // a marker line (ULP change) came right before it
  bool first_in_range = false;
  Real x;
  long exponent = 0;
  Real ulp;
  Comparison comparison = Comparison::missing;
  bool x1_equal = false;     // "x1 =x": x + ULP(x) is x (ULP 0, or x infinite)
};

class ResultsSink {
 public:
  virtual ~ResultsSink() = default;
  virtual void range(long long /*number*/) {}
  virtual void row(const Row& row) = 0;
};

struct ResultsSummary {
  int kind = 0;            // 0 when the file has no column header
  long long ranges = 0;
  long long rows = 0;
  long long lines = 0;
  bool closed = false;     // ends with the closing line of a declined range question
};

class ResultsError : public std::runtime_error {
 public:
  ResultsError(long long line, const std::string& what) : std::runtime_error(what), line_(line) {}
  long long line() const { return line_; }
 private:
  long long line_;
};

// Longest line accepted; anything longer is no results file.
inline constexpr std::size_t max_line_length = 4096;

// `kinds`: the layouts of the rows of every kind a file may have.
ResultsSummary read_results(std::istream& in, ResultsSink& sink,
                            std::span<const layout::ResultsLayout> kinds = layout::results_layouts);

}  // namespace plot
