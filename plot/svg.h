// Drawing a results file's PlotData as a self-contained SVG picture of
// 800 × 500: ULP(x) against |x| on log2 scales with ticks at powers of two,
// one colour per series, a shape per comparison (x2 > x, x2 = x), hollow
// shapes for negative x, binade edges as light vertical lines, bands for
// x = 0, infinite x and ULP(x) = 0, a legend and a note on rows not drawn.
// A point on the place of an earlier series' point is drawn as an outline
// around it, so that every series stays visible.
//
// Every point is a <use> of one of the shapes in <defs>, with class
// "pt s<series> <up|st|nc> [neg] [zx|ix] [zu] [over]" and its position in x
// and y ("over": drawn as an outline, shape "<up|st|nc>-o<n>" with n the
// number of earlier series beneath); the first point of each thinned group
// carries data-rows, the number of rows it stands for. Ticks are lines of class "xtick" or "ytick" with data-log2,
// and the main plot area is the rect of class "plot-area".
#pragma once

#include <string>

#include "plot/plot_data.h"
#include "plot/results_file.h"

namespace plot {

inline constexpr int picture_width = 800;
inline constexpr int picture_height = 500;

// `kind` is 4, 8, 16, or 0 when unknown; `file_name` is shown in the title.
std::string render_svg(const PlotData& data, const ResultsSummary& summary, int kind,
                       const std::string& file_name);

// Text made safe for XML character data and attribute values: markup
// characters escaped, control characters and bytes that are no UTF-8 as '?'.
std::string xml_text(const std::string& text);

}  // namespace plot
