// Placing rows and thinning them per column of log2 |x|.
#include "plot/plot_data.h"

#include <cmath>

namespace plot {

// The first row sets both extremes. Later rows replace one only on a strictly lower or higher ly,
// so on ties the earlier row's lx stays.
void Slot::add(double lx, double ly) {
  if (rows == 0 || ly < low_ly) { low_lx = lx; low_ly = ly; }
  if (rows == 0 || ly > high_ly) { high_lx = lx; high_ly = ly; }
  ++rows;
}

void Slot::merge(const Slot& other) {
  if (other.rows == 0) return;
  // An empty slot takes the other whole, including its row count.
  if (rows == 0) { *this = other; return; }
  if (other.low_ly < low_ly) { low_lx = other.low_lx; low_ly = other.low_ly; }
  if (other.high_ly > high_ly) { high_lx = other.high_lx; high_ly = other.high_ly; }
  rows += other.rows;
}

void PlotData::range(long long number) {
  // Range numbers above max_series all share the last series. Its first_range is the number that
  // first created it, and last_range is the latest seen.
  const std::size_t s = static_cast<std::size_t>(std::min<long long>(number, max_series) - 1);
  if (series_.size() <= s) {
    series_.resize(s + 1);
    series_[s].first_range = number;
  }
  series_[s].last_range = number;
}

std::int64_t PlotData::column(double lx) const {
  // Columns are 2^-bits_ wide in log2 |x|. With bits_ 2, lx 1.3 gives floor(5.2) = 5, and lx -0.3
  // gives floor(-1.2) = -2.
  return static_cast<std::int64_t>(std::floor(std::ldexp(lx, bits_)));
}

void PlotData::row(const Row& r) {
  ++counts_.rows;
  // series_ must already hold this series, through range() for the row's number, since the index
  // is not checked.
  const int s = static_cast<int>(std::min<long long>(r.range, max_series) - 1);
  SeriesInfo& info = series_[static_cast<std::size_t>(s)];
  ++info.rows;
  if (!info.have_x) info.first_x = r.x;
  info.last_x = r.x;
  info.have_x = true;
  if (r.comparison == Comparison::missing) ++counts_.no_comparison;

  // Each excluded row is counted under one reason only, tested in this order: asterisks, then a
  // NaN x, then an unusable ULP.
  if (r.x.cls == Real::Class::asterisks || r.ulp.cls == Real::Class::asterisks) {
    ++counts_.asterisk_rows;
    return;
  }
  if (r.x.cls == Real::Class::nan) {
    ++counts_.nan_x;
    return;
  }
  if (r.ulp.cls == Real::Class::infinite || r.ulp.cls == Real::Class::nan || r.ulp.negative) {
    ++counts_.ulp_unusable;
    return;
  }
  ++counts_.drawn;

  double lx = 0;
  std::int64_t col = 0;
  if (r.x.cls == Real::Class::zero) {
    ++counts_.zero_x;
    col = zero_column;
  } else if (r.x.cls == Real::Class::infinite) {
    ++counts_.infinite_x;
    col = infinity_column;
  } else {
    lx = r.x.log2_magnitude;
    col = column(lx);
    min_lx_ = std::min(min_lx_, lx);
    max_lx_ = std::max(max_lx_, lx);
  }
  // A zero ULP stays at minus infinity and leaves the ULP range as it was. Zero and infinite x
  // keep lx 0 in their sentinel columns.
  double ly = -std::numeric_limits<double>::infinity();
  if (r.ulp.cls == Real::Class::zero) {
    ++counts_.zero_ulp;
  } else {
    ly = r.ulp.log2_magnitude;
    min_ly_ = std::min(min_ly_, ly);
    max_ly_ = std::max(max_ly_, ly);
  }
  if (r.x.negative) ++counts_.negative_x;

  const Shape shape = r.comparison == Comparison::rounds_up ? shape_rounds_up
                      : r.comparison == Comparison::stays   ? shape_stays
                                                            : shape_no_comparison;
  cells_[{s, col}].slots[static_cast<std::size_t>(Cell::index(r.x.negative, shape))].add(lx, ly);

  // The marker before a range's first row only says that the ULP is not 0;
  // later markers are where the ULP changes: a binade edge.
  if (r.after_marker && !r.first_in_range && r.x.cls == Real::Class::finite) {
    ++counts_.edges;
    // A column that holds several edges keeps the smallest lx.
    auto [it, fresh] = edges_.try_emplace(col, lx);
    if (!fresh) it->second = std::min(it->second, lx);
  }
  // Coarsening goes on until both maps are at most half of max_cells. This leaves room, so the
  // next rows do not trigger it again at once.
  if (cells_.size() > max_cells || edges_.size() > max_cells) coarsen();
}

void PlotData::coarsen() {
  while (cells_.size() > max_cells / 2 || edges_.size() > max_cells / 2) {
    --bits_;
    std::map<std::pair<int, std::int64_t>, Cell> cells;
    for (const auto& [key, cell] : cells_) {
      std::int64_t col = key.second;
      // The shift floors negative columns too: -3 >> 1 is -2. This matches column() with one bit
      // fewer, since floor(floor(v·2^b)/2) = floor(v·2^(b-1)). The sentinel columns keep their
      // values.
      if (col != zero_column && col != infinity_column) col >>= 1;  // floor of col / 2
      Cell& merged = cells[{key.first, col}];
      for (std::size_t i = 0; i < cell.slots.size(); ++i) merged.slots[i].merge(cell.slots[i]);
    }
    cells_.swap(cells);
    std::map<std::int64_t, double> edges;
    for (const auto& [col, lx] : edges_) {
      // Edges come only from finite x, so no sentinel check is needed here.
      auto [it, fresh] = edges.try_emplace(col >> 1, lx);
      if (!fresh) it->second = std::min(it->second, lx);
    }
    edges_.swap(edges);
  }
}

bool PlotData::x_range(double& low, double& high) const {
  // Crossed bounds mean no finite nonzero x was placed. Then low and high are left untouched.
  if (min_lx_ > max_lx_) return false;
  low = min_lx_;
  high = max_lx_;
  return true;
}

bool PlotData::ulp_range(double& low, double& high) const {
  if (min_ly_ > max_ly_) return false;
  low = min_ly_;
  high = max_ly_;
  return true;
}

}  // namespace plot
