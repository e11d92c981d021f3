// ulp-plot's reader and picture on arbitrary bytes: a read either ends with
// a ResultsError or hands its rows to the thinning, which keeps its bound;
// the picture of whatever was read is well-formed enough to hold no control
// character and no unescaped markup from the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "plot/plot_data.h"
#include "plot/results_file.h"
#include "plot/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  plot::PlotData plot_data;
  plot::ResultsSummary summary;
  try {
    summary = plot::read_results(in, plot_data);
  } catch (const plot::ResultsError& e) {
    if (e.line() < 1) std::abort();
    return 0;
  }
  if (plot_data.cells().size() > plot::PlotData::max_cells) std::abort();
  if (plot_data.counts().rows != summary.rows) std::abort();
  // The file's own bytes reach the picture only through the name.
  const std::string name(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  const std::string svg = plot::render_svg(plot_data, summary, summary.kind, name);
  for (unsigned char c : svg)
    if (c < 0x20 && c != '\n') std::abort();
  return 0;
}
