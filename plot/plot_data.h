// What a picture of a results file needs, gathered in one pass with memory
// that does not grow with the file.
//
// PlotData is the sink of read_results. Each row lands at log2 |x| (x = 0 and
// infinite x in columns of their own) and log2 ULP(x) (minus infinity for a
// ULP of 0). Rows are kept per column of log2 |x|: for every series (range),
// column, sign of x and comparison only the row with the smallest and the row
// with the largest ULP survive, with the count of rows they stand for. When
// there are more than max_cells columns in use, the columns are made twice as
// wide and merged, so a file of any length keeps at most max_cells cells; the
// columns stay narrower than a pixel of the picture as long as the cap exceeds
// the picture's width a few times. Rows that cannot be placed (asterisk
// fields, x a NaN) are only counted.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "plot/results_file.h"

namespace plot {

inline constexpr int max_series = 8;  // ranges from the eighth on share the last series

// In drawing order: a row that rounds up is drawn over one that ties in the same place.
enum Shape { shape_stays, shape_no_comparison, shape_rounds_up, shape_count };

// The rows of one series, column, sign and shape that survive thinning.
struct Slot {
  long long rows = 0;
  double low_lx = 0, low_ly = 0;    // the row with the smallest log2 ULP (first seen on ties)
  double high_lx = 0, high_ly = 0;  // the row with the largest log2 ULP
  void add(double lx, double ly);
  void merge(const Slot& other);
};

struct Cell {
  std::array<Slot, 2 * shape_count> slots;  // index: negative * shape_count + shape
  static int index(bool negative, Shape shape) { return (negative ? shape_count : 0) + shape; }
};

struct SeriesInfo {
  long long first_range = 0, last_range = 0;
  long long rows = 0;    // rows read, drawn or not
  bool have_x = false;   // first_x and last_x hold the first and last row's x
  Real first_x, last_x;
};

struct Counts {
  long long rows = 0;
  long long drawn = 0;           // rows placed in the picture
  long long asterisk_rows = 0;   // x or ULP(x) printed as asterisks: no value
  long long nan_x = 0;           // x a NaN: nowhere to place it
  long long ulp_unusable = 0;    // ULP(x) printed as Infinity, NaN or a negative number
  long long zero_x = 0;
  long long infinite_x = 0;
  long long zero_ulp = 0;
  long long negative_x = 0;      // drawn rows with x < 0
  long long no_comparison = 0;   // the file ends before the row's comparison line
  long long edges = 0;           // marker lines inside a range (ULP changes)
};

class PlotData : public ResultsSink {
 public:
  static constexpr std::int64_t zero_column = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t infinity_column = std::numeric_limits<std::int64_t>::max();
  static constexpr std::size_t max_cells = 4096;

  void range(long long number) override;
  void row(const Row& row) override;

  const std::map<std::pair<int, std::int64_t>, Cell>& cells() const { return cells_; }
  // Binade edges: per column, the smallest log2 |x| of a row after a marker line.
  const std::map<std::int64_t, double>& edges() const { return edges_; }
  const std::vector<SeriesInfo>& series() const { return series_; }
  const Counts& counts() const { return counts_; }
  int resolution_bits() const { return bits_; }  // a column is 2^-bits wide in log2 |x|

  // Extremes of the placed values (finite nonzero only); false when there are none.
  bool x_range(double& low, double& high) const;
  bool ulp_range(double& low, double& high) const;

 private:
  std::int64_t column(double lx) const;
  void coarsen();

  std::map<std::pair<int, std::int64_t>, Cell> cells_;
  std::map<std::int64_t, double> edges_;
  std::vector<SeriesInfo> series_;
  Counts counts_;
  int bits_ = 16;
  double min_lx_ = std::numeric_limits<double>::infinity(), max_lx_ = -min_lx_;
  double min_ly_ = min_lx_, max_ly_ = -min_lx_;
};

}  // namespace plot
