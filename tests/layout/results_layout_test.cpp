// The results file's layout is said once (layout/results_layout.h), and both
// of its sides follow it: the formats the program writes its tables with
// (tabulation/kinds.h) and ulp-plot's reader (plot/results_file.h). For the
// layout of every kind, and for scratch copies of it with one column or width
// moved, a table of edge values written through the program's own I/O layer
// (support/results_table.h) reads back row for row: the same values,
// exponents, comparisons and marker lines. A scratch table does not read
// under the program's own layouts, so the reader does follow the copy it is
// given.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/results_table.h"
#include "support/temp_dir.h"

#include "layout/results_layout.h"
#include "plot/results_file.h"
#include "quad/real_format.h"
#include "tabulation/ulp48160.h"

namespace {

using layout::ResultsLayout;

struct Collected : plot::ResultsSink {
  std::vector<plot::Row> rows;
  void row(const plot::Row& r) override { rows.push_back(r); }
};

// The edge values of a kind, by their encodings: 1, 1 + ULP(1) (x2 rounds
// up), 0, -1, a NaN (its comparison line stays open), the largest finite
// value, +Infinity and the smallest subnormal (ULP 0).
template <class Real>
std::vector<Real> edge_values() {
  using L = quad::RealLayout<Real>;
  using Bits = typename L::Bits;
  const Bits one = Bits{quad::RealFormat<Real>::exponent_bias} << L::fraction_bits;
  std::vector<Real> values;
  for (const Bits bits : {one, one | 1, Bits{0}, L::sign_mask | one, L::quiet_nan, L::exponent_mask - 1,
                          L::exponent_mask, Bits{1}})
    values.push_back(quad::RealFormat<Real>::from_bits(bits));
  return values;
}

// The table of edge values of the kind of `l`, in layout `l`: the bytes of its file.
std::string table_of_kind(const ResultsLayout& l) {
  const test::TempDir dir;
  const std::string name = (dir.path() / "t.rez").string();
  if (l.kind == 4) test::write_results_table<float>(name, l, edge_values<float>(), ULP4);
  if (l.kind == 8) test::write_results_table<double>(name, l, edge_values<double>(), ULP8);
  if (l.kind == 16) test::write_results_table<quad::Binary128>(name, l, edge_values<quad::Binary128>(), ULP16);
  return dir.read("t.rez");
}

Collected read_back(const std::string& file, const ResultsLayout& l, plot::ResultsSummary& summary) {
  std::istringstream in(file);
  Collected sink;
  summary = plot::read_results(in, sink, std::span<const ResultsLayout>(&l, 1));
  return sink;
}

// The same value in both reads; a field that the program's layout fills with
// asterisks may hold the value in a wider one.
void expect_same_real(const plot::Real& a, const plot::Real& b, const std::string& where) {
  if (b.cls == plot::Real::Class::asterisks && a.cls != b.cls) return;
  EXPECT_EQ(a.cls, b.cls) << where;
  EXPECT_EQ(a.negative, b.negative) << where;
  EXPECT_EQ(a.mantissa, b.mantissa) << where;
  EXPECT_EQ(a.exponent10, b.exponent10) << where;
}

class EveryKind : public testing::TestWithParam<ResultsLayout> {};

}  // namespace

namespace layout {
void PrintTo(const ResultsLayout& l, std::ostream* os) { *os << "kind " << l.kind; }
}  // namespace layout

namespace {

// The program's own layouts: each edge value read back as the value it is.
TEST_P(EveryKind, TheReaderReadsWhatTheWriterWrites) {
  const ResultsLayout& l = GetParam();
  plot::ResultsSummary summary;
  const Collected read = read_back(table_of_kind(l), l, summary);
  EXPECT_EQ(summary.kind, l.kind);
  EXPECT_TRUE(summary.closed);
  ASSERT_EQ(read.rows.size(), 8u);
  using Class = plot::Real::Class;
  // Kind 16 writes its four-digit decimal exponents (0's ULP, the largest
  // value and its ULP, the smallest subnormal) and negative values as asterisks.
  const Class finite_or_stars = l.kind == 16 ? Class::asterisks : Class::finite;
  struct Expected {
    Class x, ulp;
    plot::Comparison comparison;
    bool marker;
  };
  const Expected expected[] = {
      {Class::finite, Class::finite, plot::Comparison::stays, true},
      {Class::finite, Class::finite, plot::Comparison::rounds_up, false},
      {Class::zero, finite_or_stars, plot::Comparison::stays, true},
      {finite_or_stars, Class::finite, plot::Comparison::rounds_up, true},
      {Class::nan, Class::finite, plot::Comparison::unordered, true},
      {finite_or_stars, finite_or_stars, plot::Comparison::rounds_up, true},
      {Class::infinite, Class::finite, plot::Comparison::stays, true},
      {finite_or_stars, Class::zero, plot::Comparison::stays, true},
  };
  const int precision = l.kind == 4 ? 24 : l.kind == 8 ? 53 : 113;
  const int bias = l.kind == 4 ? 127 : l.kind == 8 ? 1023 : 16383;
  const long exponents[] = {0, 0, -126, 0, -1, bias, -1, 1 - bias - (precision - 1)};
  for (std::size_t i = 0; i < 8; ++i) {
    const plot::Row& r = read.rows[i];
    const std::string where = "kind " + std::to_string(l.kind) + ", row " + std::to_string(i);
    EXPECT_EQ(r.x.cls, expected[i].x) << where;
    EXPECT_EQ(r.ulp.cls, expected[i].ulp) << where;
    EXPECT_EQ(r.comparison, expected[i].comparison) << where;
    EXPECT_EQ(r.after_marker, expected[i].marker) << where;
    EXPECT_EQ(r.exponent, exponents[i]) << where;
  }
  EXPECT_EQ(read.rows[0].x.log2_magnitude, 0);
  EXPECT_NEAR(read.rows[0].ulp.log2_magnitude, 1 - precision, 1e-6);
  EXPECT_NEAR(read.rows[3].ulp.log2_magnitude, 1 - precision, 1e-6);
  if (l.kind != 16) {
    EXPECT_NEAR(read.rows[5].x.log2_magnitude, bias + 1, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryKind, testing::ValuesIn(layout::results_layouts),
                         [](const testing::TestParamInfo<ResultsLayout>& info) {
                           return "kind" + std::to_string(info.param.kind);
                         });

// A scratch copy of a kind's layout with one thing moved: the same table
// reads back row for row as under the program's layout, and not at all under
// the program's layouts.
TEST_P(EveryKind, AScratchLayoutWithOneWidthMovedStillReadsBack) {
  const ResultsLayout& own = GetParam();
  plot::ResultsSummary own_summary;
  const Collected reference = read_back(table_of_kind(own), own, own_summary);
  struct Change {
    const char* what;
    std::function<void(ResultsLayout&)> change;
    bool read_by_own_layout;  // the reader needs no E column: it takes what lies between x and ULP(x)
  };
  const Change changes[] = {
      {"x two columns wider", [](ResultsLayout& l) { l.x_width += 2; }, false},
      {"E one column earlier", [](ResultsLayout& l) { l.exponent_column -= 1; }, true},
      {"ULP(x) two columns later", [](ResultsLayout& l) { l.ulp_column += 2; }, false},
      {"ULP(x) and x2 three columns wider", [](ResultsLayout& l) { l.ulp_width += 3; }, false},
      {"heading EXPONENT one column later", [](ResultsLayout& l) { l.exponent_heading += 1; }, false},
      {"heading ULP(x) one column later", [](ResultsLayout& l) { l.ulp_heading += 1; }, false},
      {"five more hyphens", [](ResultsLayout& l) { l.hyphens += 5; }, false},
      {"the other exponent letter", [](ResultsLayout& l) { l.letter = l.letter == 'E' ? 'D' : 'E'; }, false},
  };
  for (const auto& [what, change, read_by_own_layout] : changes) {
    ResultsLayout scratch = own;
    change(scratch);
    const std::string file = table_of_kind(scratch);
    plot::ResultsSummary summary;
    const Collected read = read_back(file, scratch, summary);
    const std::string where = std::string(what) + ", kind " + std::to_string(own.kind);
    EXPECT_EQ(summary.rows, own_summary.rows) << where;
    EXPECT_EQ(summary.closed, own_summary.closed) << where;
    ASSERT_EQ(read.rows.size(), reference.rows.size()) << where;
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
      const plot::Row &a = read.rows[i], &b = reference.rows[i];
      expect_same_real(a.x, b.x, where + ", x of row " + std::to_string(i));
      expect_same_real(a.ulp, b.ulp, where + ", ULP of row " + std::to_string(i));
      EXPECT_EQ(a.exponent, b.exponent) << where;
      EXPECT_EQ(a.comparison, b.comparison) << where;
      EXPECT_EQ(a.after_marker, b.after_marker) << where;
    }
    if (read_by_own_layout) continue;
    std::istringstream in(file);
    Collected ignored;
    EXPECT_THROW(plot::read_results(in, ignored), plot::ResultsError) << where;
  }
}

}  // namespace
