// ulp-plot's picture, byte for byte: each golden results file (and a small
// one with a NaN row, stopped in its last row) drawn as the golden picture of
// tests/golden/plot/. The pictures hold every piece the drawing has: the
// bands of x = 0, infinite x and ULP(x) = 0, outlines of a later range on the
// same x, hollow negative x, binade edges, thinned points, shared series,
// rows without a comparison, and each note.
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/golden_sessions.h"
#include "support/results_table.h"
#include "support/temp_dir.h"

#include "plot/plot_data.h"
#include "plot/results_file.h"
#include "plot/svg.h"
#include "tabulation/ulp48160.h"

namespace {

// The first line where two texts differ, with its number, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string line_a, line_b;
  for (int number = 1;; ++number) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a)), more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return "no line differs";
    if (line_a != line_b || more_a != more_b)
      return "line " + std::to_string(number) + ":\n  drawn:  " + line_a + "\n  golden: " + line_b;
  }
}

// A kind-4 results file of a NaN row, then the rows of 1 and 1.5, stopped
// before the last comparison line.
std::string stopped_with_nan() {
  const test::TempDir dir;
  const float xs[] = {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.5f};
  test::write_results_table<float>((dir.path() / "s.rez").string(), *layout::layout_of_kind(4), xs, ULP4);
  const std::string file = dir.read("s.rez");
  return file.substr(0, file.rfind("  x1 "));
}

// A golden results file, or the one above.
std::string results_file(const std::string& name) {
  return name == "stopped_with_nan" ? stopped_with_nan() : test::golden(name + ".rez");
}

class GoldenPicture : public testing::TestWithParam<const char*> {};

TEST_P(GoldenPicture, DrawsTheSameBytes) {
  const std::string name = GetParam();
  std::istringstream in(results_file(name));
  plot::PlotData data;
  const plot::ResultsSummary summary = plot::read_results(in, data);
  const std::string svg = plot::render_svg(data, summary, summary.kind, name + ".rez");
  const std::string want = test::golden("plot/" + name + ".svg");
  EXPECT_TRUE(svg == want) << first_difference(svg, want);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GoldenPicture,
                         testing::Values("worked_example", "kind4_edges", "kind8_edges", "kind16_edges",
                                         "kind4_overflow_to_infinity", "zero_step_after_range",
                                         "invalid_kind_zero_step", "stopped_with_nan"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
