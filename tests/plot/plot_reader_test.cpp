// ulp-plot's reading and thinning, in process: real fields of every form,
// every layout the program writes (golden files, cut files, CR LF and LF,
// NaN rows that leave their line open), damaged files with the line they
// fail on, and the bounded thinning of a long table. The small files are
// made of pieces of tables that the program's own writer makes.
#include <cmath>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/golden_sessions.h"
#include "support/results_table.h"
#include "support/temp_dir.h"

#include "layout/results_layout.h"
#include "plot/plot_data.h"
#include "plot/results_file.h"
#include "quad/real_format.h"
#include "tabulation/ulp48160.h"

namespace {

using plot::Real;
using test::golden;

// Keeps each range number and row that read_results hands over, in arrival order, so the tests can
// check both counts and contents afterwards.
struct Collected : plot::ResultsSink {
  std::vector<plot::Row> rows;
  std::vector<long long> ranges;
  void range(long long n) override { ranges.push_back(n); }
  void row(const plot::Row& r) override { rows.push_back(r); }
};

// Reads the whole string through a string stream; the rows and ranges go to `sink` and the summary
// is returned.
plot::ResultsSummary read(const std::string& text, Collected& sink) {
  std::istringstream in(text);
  return plot::read_results(in, sink);
}

// The lines of a table as the program writes it (support/results_table.h),
// without their line ends.
template <class Real>
std::vector<std::string> table_lines(std::initializer_list<Real> values, Real (&ULP)(const Real&)) {
  // The temporary directory and its table file go away when the function returns, so the lines are
  // copied out first.
  const test::TempDir dir;
  // Dereferenced without a check: the kind of `Real` must have a layout.
  const auto& layout = *layout::layout_of_kind(quad::RealFormat<Real>::kind);
  test::write_results_table<Real>((dir.path() / "t.rez").string(), layout, std::span<const Real>(values), ULP);
  std::vector<std::string> lines;
  std::istringstream in(dir.read("t.rez"));
  // Each line is cut at its first CR; with no CR, find gives npos and the whole line is kept, so
  // CR LF and LF files give the same lines.
  for (std::string line; std::getline(in, line, '\n');) lines.push_back(line.substr(0, line.find('\r')));
  return lines;
}

// Pieces of the files below, taken from a kind-4 table of x = 1, x = 1 + ULP(1)
// (x2 rounds up) and a NaN, and the column header of kind 8.
struct Pieces {
  // The `_text` fields and comparison_up are single lines without a line end; the others are whole
  // lines ended by CR LF, and row_one and row_nan open with a bare CR LF, the empty line before a
  // row.
  std::string header, head4, marker4, row_one_text, row_one, row_up_text, comparison_up, row_nan, head8;
};

const Pieces& pieces() {
  static const Pieces p = [] {
    const std::vector<std::string> l = table_lines<float>({1.0f, 1.0000001f, NAN}, ULP4);
    Pieces p;
    for (int i = 0; i < 5; ++i) p.header += l[i] + "\r\n";
    p.head4 = l[5] + "\r\n" + l[6] + "\r\n";
    p.marker4 = l[7] + "\r\n";
    p.row_one_text = l[9];
    p.row_one = "\r\n" + l[9] + "\r\n" + l[10] + "\r\n" + l[11] + "\r\n";
    p.row_up_text = l[13];
    p.comparison_up = l[15];
    // x a NaN: its comparison line stays open.
    p.row_nan = "\r\n" + l[18] + "\r\n" + l[19] + "\r\n" + l[20].substr(0, l[20].find('-'));
    p.head8 = l[5] + "\r\n" + table_lines<double>({1.0}, ULP8)[6] + "\r\n";
    return p;
  }();
  return p;
}

// `text` with its character at `at` replaced by `c`.
std::string damaged(std::string text, std::size_t at, char c) {
  // at() throws std::out_of_range for a position past the end instead of writing there.
  text.at(at) = c;
  return text;
}

// Each case gives the field, its digit count and exponent letter, whether it must parse, and for
// parsed fields the class, sign and base-2 logarithm of the magnitude; refused fields are checked
// only for the refusal.
TEST(PlotRealField, EveryEditedFormReadsBackOrIsRefused) {
  struct Case {
    const char* field;
    int digits;
    char letter;
    bool ok;
    Real::Class cls;
    bool negative;
    double log2;  // finite values only
  };
  // For the -4966 case: 10^-4966 is 2^(-4966 × log2 10), about 2^-16496.7, far below a double's
  // range.
  const double l10 = std::log2(10.0);
  const Case cases[] = {
      {"   1.0000000E+00", 8, 'E', true, Real::Class::finite, false, 0},
      {" 1.1920929E-07", 8, 'E', true, Real::Class::finite, false, -23},
      {"-1.5000000E+00", 8, 'E', true, Real::Class::finite, true, std::log2(1.5)},
      {" 4.9406564584124654-324", 17, 'E', true, Real::Class::finite, false, -1074},
      {"1.9259299443872358530559779425849273D-34", 35, 'D', true, Real::Class::finite, false, -112},
      {"8.1285486255577354404718780574685113-904", 35, 'D', true, Real::Class::finite, false, -3000},
      // Beyond a double, in both directions: placed by digits and exponent.
      {"1.0000000000000000000000000000000000-4966", 35, 'D', true, Real::Class::finite, false, -4966 * l10},
      {"1.1897314953572317650857593266280070+4932", 35, 'D', true, Real::Class::finite, false, 16384},
      {" 0.0000000E+00", 8, 'E', true, Real::Class::zero, false, 0},
      {" Infinity     ", 8, 'E', true, Real::Class::infinite, false, 0},
      {" -Infinity    ", 8, 'E', true, Real::Class::infinite, true, 0},
      {" NaN          ", 8, 'E', true, Real::Class::nan, false, 0},
      {"****************************************", 35, 'D', true, Real::Class::asterisks, false, 0},
      // Damaged: digits missing, wrong letter, letter with three digits,
      // no letter with two, trailing blank, leading zero, negative zero, empty.
      {" 1.000000E+00", 8, 'E', false, {}, false, 0},
      {" 1.0000000D+00", 8, 'E', false, {}, false, 0},
      {" 1.0000000E+100", 8, 'E', false, {}, false, 0},
      {"  1.0000000+10", 8, 'E', false, {}, false, 0},
      {"1.0000000E+00 ", 8, 'E', false, {}, false, 0},
      {" 0.1000000E+00", 8, 'E', false, {}, false, 0},
      {"-0.0000000E+00", 8, 'E', false, {}, false, 0},
      {" 1.0000x00E+00", 8, 'E', false, {}, false, 0},
      {"              ", 8, 'E', false, {}, false, 0},
      {" Infinit      ", 8, 'E', false, {}, false, 0},
  };
  for (const Case& c : cases) {
    Real r;
    ASSERT_EQ(plot::parse_real_field(c.field, c.digits, c.letter, r), c.ok) << c.field;
    if (!c.ok) continue;
    EXPECT_EQ(r.cls, c.cls) << c.field;
    EXPECT_EQ(r.negative, c.negative) << c.field;
    if (c.cls == Real::Class::finite) {
      EXPECT_NEAR(r.log2_magnitude, c.log2, 1e-6) << c.field;
    }
  }
}

// Each golden file's expected kind, range and row counts, and whether the reader saw the file
// closed; the last two files are expected not closed.
TEST(PlotReader, GoldenFilesOfEveryKind) {
  struct Case {
    const char* name;
    int kind;
    long long ranges, rows;
    bool closed;
  };
  for (const Case& c : {Case{"worked_example.rez", 4, 1, 3, true}, Case{"kind4_edges.rez", 4, 9, 19, true},
                        Case{"kind8_edges.rez", 8, 4, 4, true}, Case{"kind16_edges.rez", 16, 4, 4, true},
                        Case{"kind4_overflow_to_infinity.rez", 4, 1, 20, true},
                        Case{"zero_step_after_range.rez", 4, 1, 1, false},
                        Case{"invalid_kind_zero_step.rez", 0, 0, 0, false}}) {
    Collected sink;
    const auto summary = read(golden(c.name), sink);
    EXPECT_EQ(summary.kind, c.kind) << c.name;
    EXPECT_EQ(summary.ranges, c.ranges) << c.name;
    EXPECT_EQ(summary.rows, c.rows) << c.name;
    EXPECT_EQ(summary.closed, c.closed) << c.name;
  }
}

// The worked example has x = 1, 1.5 and 2 (log2 0, log2 1.5, 1) with ULPs 2^-23, 2^-23 and 2^-22;
// the first and third rows follow a marker line.
TEST(PlotReader, RowsCarryTheirValuesComparisonsAndMarkers) {
  Collected sink;
  read(golden("worked_example.rez"), sink);
  ASSERT_EQ(sink.rows.size(), 3u);
  const double xs[] = {0, std::log2(1.5), 1}, ulps[] = {-23, -23, -22};
  const bool markers[] = {true, false, true};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(sink.rows[i].x.log2_magnitude, xs[i], 1e-6);
    EXPECT_NEAR(sink.rows[i].ulp.log2_magnitude, ulps[i], 1e-6);
    EXPECT_EQ(sink.rows[i].after_marker, markers[i]);
    EXPECT_EQ(sink.rows[i].comparison, plot::Comparison::stays);
    EXPECT_EQ(sink.rows[i].range, 1);
  }
  EXPECT_EQ(sink.rows[0].line, 10);
  EXPECT_TRUE(sink.rows[0].first_in_range);

  Collected edges;
  read(golden("kind16_edges.rez"), edges);
  ASSERT_EQ(edges.rows.size(), 4u);
  EXPECT_EQ(edges.rows[1].ulp.cls, Real::Class::asterisks);  // the ULP of 0
  EXPECT_EQ(edges.rows[2].x.cls, Real::Class::asterisks);    // x = -1
  EXPECT_EQ(edges.rows[2].comparison, plot::Comparison::rounds_up);
  EXPECT_EQ(edges.rows[3].exponent, -3289);
}

// Every CR is dropped; the summaries must compare equal and each x magnitude must match exactly,
// not just nearly.
TEST(PlotReader, LineFeedsAloneReadLikeCarriageReturnLineFeed) {
  for (const char* name : {"kind4_edges.rez", "kind16_edges.rez"}) {
    std::string text = golden(name), lf;
    for (char c : text)
      if (c != '\r') lf += c;
    Collected a, b;
    const auto sa = read(text, a), sb = read(lf, b);
    EXPECT_EQ(sa.rows, sb.rows);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t i = 0; i < a.rows.size(); ++i)
      EXPECT_EQ(a.rows[i].x.log2_magnitude, b.rows[i].x.log2_magnitude);
  }
}

// Each prefix ends just after an LF, so every record end is tried; the row count may never fall as
// the prefix grows, and the whole file gives all 19 rows.
TEST(PlotReader, AFileCutAtAnyRecordEndReadsAsFarAsItGoes) {
  // A stopped run leaves the file at a record end; the last row may lack its comparison.
  const std::string text = golden("kind4_edges.rez");
  long long previous = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
    Collected sink;
    plot::ResultsSummary summary;
    ASSERT_NO_THROW(summary = read(text.substr(0, end + 1), sink)) << "cut after byte " << end;
    EXPECT_GE(summary.rows, previous);
    previous = summary.rows;
  }
  EXPECT_EQ(previous, 19);
  const Pieces& p = pieces();
  Collected cut;
  // The row's text with its line end but none of its comparison lines, so its comparison reads as
  // missing.
  read(p.header + p.head4 + p.marker4 + "\r\n" + p.row_one_text + "\r\n", cut);
  ASSERT_EQ(cut.rows.size(), 1u);
  EXPECT_EQ(cut.rows[0].comparison, plot::Comparison::missing);
}

TEST(PlotReader, AnOpenNaNComparisonLineIsContinuedByWhatFollows) {
  struct Case {
    const char* what;
    std::string text;
    long long rows, ranges;
  };
  const Pieces& p = pieces();
  // row_nan ends without a line end, so each case's next piece is appended directly to the open
  // line.
  const std::string start = p.header + p.head4 + p.marker4 + p.row_nan;
  const Case cases[] = {
      // The run stopped by a zero step: no final line break.
      {"end of file", start, 1, 1},
      // The next row's slash ends the line: no empty line before the row.
      {"next row", start + p.row_one, 2, 1},
      // A marker line appended to it.
      {"marker", start + p.marker4 + p.row_one, 2, 1},
      // The next range's blank record appended to it.
      {"next range", start + p.head4 + p.marker4 + p.row_one + p.marker4, 2, 2},
  };
  for (const Case& c : cases) {
    Collected sink;
    plot::ResultsSummary summary;
    ASSERT_NO_THROW(summary = read(c.text, sink)) << c.what;
    EXPECT_EQ(summary.rows, c.rows) << c.what;
    EXPECT_EQ(summary.ranges, c.ranges) << c.what;
    ASSERT_FALSE(sink.rows.empty());
    EXPECT_EQ(sink.rows[0].x.cls, Real::Class::nan) << c.what;
    EXPECT_EQ(sink.rows[0].comparison, plot::Comparison::unordered) << c.what;
  }
}

TEST(PlotReader, DamagedFilesNameTheLine) {
  struct Case {
    const char* what;
    std::string text;
    long long line;
    const char* message;
  };
  const Pieces& p = pieces();
  const std::string header = p.header, table = p.header + p.head4 + p.marker4, good = table + p.row_one;
  const std::string& row = p.row_one_text;
  // Positions of a mantissa digit six characters after the decimal point: of x in the row's text,
  // and of x2 in the last point of the comparison line.
  const std::size_t digit_of_x = row.find('.') + 6, digit_of_x2 = p.comparison_up.rfind('.') + 6;
  // The layout's column is counted from 1; the string index from 0.
  const std::size_t exponent_column = static_cast<std::size_t>(layout::layout_of_kind(4)->exponent_column - 1);
  // Expected lines follow the layout of pieces: header 1 to 5, column header 6 and 7, marker 8,
  // row text 10, comparison lines after it. The binary text is built with length 10 so its zero
  // bytes stay in the string.
  const Case cases[] = {
      {"empty", "", 1, "empty file"},
      {"another text", "hello\nworld\n", 1, "not a results file"},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), 1, "not a results file"},
      {"header", " Format: x =s*2^E*Semnificand\r\n \r\n ULP =2^(E+1)\r\n", 3, "damaged header"},
      {"column header", header + " \r\n   x   EXPONENT ULP(x)\r\n", 7, "column header"},
      {"short marker", header + p.head4 + p.marker4.substr(1), 8, "expected a marker line"},
      {"short row", table + "\r\n" + row.substr(0, row.size() - 1) + "\r\n", 10, "damaged row"},
      {"letter in x", table + "\r\n" + damaged(row, digit_of_x, 'O') + "\r\n", 10, "the x field"},
      {"exponent", table + "\r\n" + damaged(row, exponent_column, 'O') + "\r\n", 10, "EXPONENT"},
      {"ULP", table + "\r\n" + damaged(row, row.rfind('E'), 'X') + "\r\n", 10, "ULP(x) field"},
      {"comparison", good.substr(0, good.size() - 4) + "?x\r\n", 12, "comparison"},
      {"x2 field", table + "\r\n" + p.row_up_text + "\r\n \r\n" + damaged(p.comparison_up, digit_of_x2, 'O') + "\r\n", 12,
       "x2 field"},
      {"kinds mixed", good + p.head8, 14, "kind 8 in a file of kind 4"},
      {"text after a row", good + "garbage\r\n", 13, "expected a marker line"},
      {"long line", header + std::string(10000, ' '), 6, "longer than"},
  };
  // Each text must throw ResultsError naming the expected line and containing the message; a read
  // that returns counts as a failure.
  for (const Case& c : cases) {
    Collected sink;
    try {
      read(c.text, sink);
      ADD_FAILURE() << c.what << ": read without error";
    } catch (const plot::ResultsError& e) {
      EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// One range of a million finite rows fed straight to PlotData; after every row the cells and edges
// must stay within max_cells, so the bound holds throughout and not only at the end.
TEST(PlotThinning, AMillionRowsKeepABoundedNumberOfCellsAndTheirExtremes) {
  plot::PlotData data;
  data.range(1);
  plot::Row r;
  r.range = 1;
  r.x.cls = r.ulp.cls = Real::Class::finite;
  const long long rows = 1'000'000;
  for (long long i = 0; i < rows; ++i) {
    // x from 2^-100 to 2^100, the ULP 2^-23 of each binade, alternating comparisons.
    const double lx = -100 + 200.0 * static_cast<double>(i) / (rows - 1);
    r.x.log2_magnitude = lx;
    // The ULP falls 23 binades below x: -123 at x = 2^-100, 77 at x = 2^100.
    r.ulp.log2_magnitude = std::floor(lx) - 23;
    r.comparison = i % 2 ? plot::Comparison::rounds_up : plot::Comparison::stays;
    // Set when floor(lx) differs from the previous row's, once per new binade: 200 times from -100
    // up to 100, the edge count checked below.
    r.after_marker = i > 0 && std::floor(lx) != std::floor(-100 + 200.0 * static_cast<double>(i - 1) / (rows - 1));
    data.row(r);
    ASSERT_LE(data.cells().size(), plot::PlotData::max_cells);
    ASSERT_LE(data.edges().size(), plot::PlotData::max_cells);
  }
  EXPECT_EQ(data.counts().drawn, rows);
  EXPECT_EQ(data.counts().edges, 200);
  // Columns stay narrower than a pixel of a plot 500 pixels wide.
  EXPECT_LT(std::ldexp(1.0, -data.resolution_bits()), 200.0 / 1000);
  long long kept = 0;
  double low = 1e9, high = -1e9;
  // Rows are summed over every slot, so thinning must lose none; extremes come only from slots
  // that hold rows.
  for (const auto& [key, cell] : data.cells())
    for (const plot::Slot& s : cell.slots) {
      kept += s.rows;
      if (s.rows) low = std::min(low, s.low_ly), high = std::max(high, s.high_ly);
    }
  EXPECT_EQ(kept, rows);
  EXPECT_EQ(low, -123);
  EXPECT_EQ(high, 100 - 23);
  double x_low = 0, x_high = 0;
  // The x range must span exactly the first and last rows, -100 and 100, despite the thinning.
  ASSERT_TRUE(data.x_range(x_low, x_high));
  EXPECT_EQ(x_low, -100);
  EXPECT_EQ(x_high, 100);
}

}  // namespace
