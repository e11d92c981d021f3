// The picture: layout, axes with ticks at powers of two, the points thinned
// to pixel columns, the legend and the notes.
#include "plot/svg.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace plot {
namespace {

constexpr std::array<const char*, max_series> palette{
    "#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
constexpr const char* shape_ids[shape_count] = {"st", "nc", "up"};
constexpr const char* ink = "#333333";
constexpr const char* band_fill = "#f1f1f1";

std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  std::string s = buffer;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

std::string count_text(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A value in a few characters for the legend: 1.000E+00, 8.129E-904.
std::string short_value(const Real& r) {
  switch (r.cls) {
    case Real::Class::zero: return "0";
    case Real::Class::infinite: return r.negative ? "-Infinity" : "Infinity";
    case Real::Class::nan: return "NaN";
    case Real::Class::asterisks: return "****";
    case Real::Class::finite: break;
  }
  double m = r.mantissa;
  int e = r.exponent10;
  if (m >= 9.9995) { m = 1; ++e; }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s%.3fE%c%02d", r.negative ? "-" : "", m, e < 0 ? '-' : '+', std::abs(e));
  return buffer;
}

// A "nice" step in log2 units: 1, 2, 5, 10, 20, 50, ... giving at most `most` intervals.
double tick_step(double span, int most) {
  for (double scale = 1;; scale *= 10)
    for (double m : {1.0, 2.0, 5.0})
      if (span / (m * scale) <= most) return m * scale;
}

struct Axis {
  double low = 0, high = 1, step = 1;  // log2 units, low and high multiples of step
  double pixel_low = 0, pixel_high = 1;
  double map(double v) const { return pixel_low + (v - low) / (high - low) * (pixel_high - pixel_low); }
};

Axis make_axis(bool have, double min, double max, int most, double pixel_low, double pixel_high) {
  Axis a;
  if (!have) { min = 0; max = 1; }
  // The printed digits are rounded: a power of two may read as 2^-22.0000001.
  constexpr double slack = 1e-6;
  double low = std::floor(min + slack), high = std::ceil(max - slack);
  if (high <= low) high = low + 1;
  a.step = tick_step(high - low, most);
  a.low = std::floor(low / a.step) * a.step;
  a.high = std::ceil(high / a.step) * a.step;
  if (a.high <= a.low) a.high = a.low + a.step;
  a.pixel_low = pixel_low;
  a.pixel_high = pixel_high;
  return a;
}

// "2" with the exponent raised.
std::string power_label(double x, double y, double exponent, const char* anchor) {
  std::string e = num(exponent);
  if (e[0] == '-') e = "\xE2\x88\x92" + e.substr(1);  // a true minus sign
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">2<tspan dy=\"-5\" font-size=\"9\">" +
         e + "</tspan></text>\n";
}

// A shape centred on 0,0: the mark itself (ring 0), or its outline grown
// for the ring-th range drawn over an earlier one at the same place.
std::string shape_id(int shape, int ring) {
  return std::string(shape_ids[shape]) + (ring > 0 ? "-o" + std::to_string(ring) : "");
}

std::string shape_def(int shape, int ring) {
  const double k = 1 + 0.8 * ring;
  const std::string id = "id=\"" + shape_id(shape, ring) + "\"";
  switch (shape) {
    case shape_rounds_up:
      return "<path " + id + " d=\"M0," + num(-4.6 * k) + "L" + num(4.2 * k) + "," + num(2.8 * k) + "H" + num(-4.2 * k) +
             "Z\"/>\n";
    case shape_stays:
      return "<circle " + id + " r=\"" + num(3.3 * k) + "\"/>\n";
    default:
      return "<rect " + id + " x=\"" + num(-3 * k) + "\" y=\"" + num(-3 * k) + "\" width=\"" + num(6 * k) + "\" height=\"" +
             num(6 * k) + "\"/>\n";
  }
}

struct Candidate {
  double lx, ly;
  long long rows;
};

struct Layout {
  double left = 72, right = 592, top = 50, bottom = 404;  // the whole frame, bands included
  double main_left = 72, main_right = 592, main_top = 50, main_bottom = 404;
  static constexpr double band = 22, gap = 6, pad = 8;
};

// A long file name keeps its beginning and its end around an ellipsis, cut
// between whole UTF-8 characters.
std::string shown_name(const std::string& name) {
  constexpr std::size_t keep = 24;
  if (name.size() <= 2 * keep + 3) return name;
  auto boundary = [&name](std::size_t i) {
    while (i > 0 && i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) --i;
    return i;
  };
  const std::size_t head = boundary(keep), tail = boundary(name.size() - keep);
  return name.substr(0, head) + "\xE2\x80\xA6" + name.substr(tail);
}

}  // namespace

std::string xml_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence of 2 to 4 bytes (no overlong forms, no surrogates).
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length >= 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
        valid = false;
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string render_svg(const PlotData& data, const ResultsSummary& summary, int kind, const std::string& file_name) {
  const Counts& counts = data.counts();
  const bool zero_x_band = counts.zero_x > 0, infinity_band = counts.infinite_x > 0, zero_ulp_band = counts.zero_ulp > 0;

  Layout l;
  if (zero_x_band) l.main_left += Layout::band + Layout::gap;
  if (infinity_band) l.main_right -= Layout::band + Layout::gap;
  if (zero_ulp_band) l.main_bottom -= Layout::band + Layout::gap;

  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  const bool have_x = data.x_range(x_min, x_max);
  const bool have_y = data.ulp_range(y_min, y_max);
  const Axis ax = make_axis(have_x, x_min, x_max, 8, l.main_left + Layout::pad, l.main_right - Layout::pad);
  const Axis ay = make_axis(have_y, y_min, y_max, 7, l.main_bottom - Layout::pad, l.main_top + Layout::pad);
  const double zero_x_center = l.left + Layout::band / 2;
  const double infinity_center = l.right - Layout::band / 2;
  const double zero_ulp_center = l.bottom - Layout::band / 2;

  // In the narrow bands the series stand side by side, so that none hides another.
  auto place_x = [&](double lx, std::int64_t column, int series) {
    const double offset = (series % 4 - 1.5) * 3.5;
    if (column == PlotData::zero_column) return zero_x_center + offset;
    if (column == PlotData::infinity_column) return infinity_center + offset;
    return ax.map(lx);
  };
  auto place_y = [&](double ly) { return std::isinf(ly) ? zero_ulp_center : ay.map(ly); };

  // Thin once more, now to pixel columns: per series, slot and pixel column
  // keep the rows with the smallest and the largest ULP.
  struct Group {
    Candidate low{0, 0, 0}, high{0, 0, 0};
    std::int64_t column = 0;
    long long rows = 0;
  };
  std::map<std::tuple<int, int, long long>, Group> groups;
  for (const auto& [key, cell] : data.cells()) {
    for (int slot = 0; slot < static_cast<int>(cell.slots.size()); ++slot) {
      const Slot& s = cell.slots[static_cast<std::size_t>(slot)];
      if (s.rows == 0) continue;
      for (const Candidate c : {Candidate{s.low_lx, s.low_ly, s.rows}, Candidate{s.high_lx, s.high_ly, 0}}) {
        const long long pixel = key.second == PlotData::zero_column       ? -1
                                : key.second == PlotData::infinity_column ? -2
                                                                          : static_cast<long long>(std::floor(ax.map(c.lx)));
        auto [it, fresh] = groups.try_emplace({key.first, slot, pixel});
        Group& g = it->second;
        g.column = key.second;
        if (fresh || c.ly < g.low.ly) g.low = c;
        if (fresh || c.ly > g.high.ly) g.high = c;
        g.rows += c.rows;
      }
    }
  }

  std::string svg;
  svg.reserve(1 << 16);
  auto add = [&svg](const std::string& s) { svg += s; };
  const std::string W = std::to_string(picture_width), H = std::to_string(picture_height);
  add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  add("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + W +
      "\" height=\"" + H + "\" viewBox=\"0 0 " + W + " " + H +
      "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"11\" fill=\"" + ink + "\">\n");
  const std::string kind_text = kind == 4    ? "kind 4 (binary32)"
                                : kind == 8  ? "kind 8 (binary64)"
                                : kind == 16 ? "kind 16 (binary128)"
                                             : "kind unknown";
  add("<title>ULP(x) against |x|, " + kind_text + ": " + xml_text(file_name) + "</title>\n");
  add("<defs>\n" + shape_def(shape_rounds_up, 0) + shape_def(shape_stays, 0) + shape_def(shape_no_comparison, 0) +
      "</defs>\n");
  add("<rect width=\"" + W + "\" height=\"" + H + "\" fill=\"#ffffff\"/>\n");
  const std::string centre = num((Layout{}.left + Layout{}.right) / 2);
  add("<text class=\"title\" x=\"" + centre + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">ULP(x) against |x| \xE2\x80\x94 " +
      kind_text + "</text>\n");
  add("<text class=\"file\" x=\"" + centre + "\" y=\"38\" text-anchor=\"middle\" fill=\"#666666\">" +
      xml_text(shown_name(file_name)) + "</text>\n");

  // Bands for the values a log scale cannot hold.
  const double main_height = l.main_bottom - l.main_top, main_width = l.main_right - l.main_left;
  if (zero_x_band)
    add("<rect class=\"band zx\" x=\"" + num(l.left) + "\" y=\"" + num(l.main_top) + "\" width=\"" + num(Layout::band) +
        "\" height=\"" + num(main_height) + "\" fill=\"" + band_fill + "\" stroke=\"#cccccc\"/>\n"
        "<text x=\"" + num(zero_x_center) + "\" y=\"" + num(l.main_top - 4) + "\" text-anchor=\"middle\" font-size=\"10\">x=0</text>\n");
  if (infinity_band)
    add("<rect class=\"band ix\" x=\"" + num(l.right - Layout::band) + "\" y=\"" + num(l.main_top) + "\" width=\"" +
        num(Layout::band) + "\" height=\"" + num(main_height) + "\" fill=\"" + band_fill + "\" stroke=\"#cccccc\"/>\n"
        "<text x=\"" + num(infinity_center) + "\" y=\"" + num(l.main_top - 4) + "\" text-anchor=\"middle\" font-size=\"10\">\xC2\xB1\xE2\x88\x9E</text>\n");
  if (zero_ulp_band)
    add("<rect class=\"band zu\" x=\"" + num(l.main_left) + "\" y=\"" + num(l.bottom - Layout::band) + "\" width=\"" +
        num(main_width) + "\" height=\"" + num(Layout::band) + "\" fill=\"" + band_fill + "\" stroke=\"#cccccc\"/>\n"
        "<text x=\"" + num(l.main_left - 4) + "\" y=\"" + num(zero_ulp_center + 4) + "\" text-anchor=\"end\">0</text>\n");

  // The main area with its grid at powers of two.
  add("<rect class=\"plot-area\" x=\"" + num(l.main_left) + "\" y=\"" + num(l.main_top) + "\" width=\"" + num(main_width) +
      "\" height=\"" + num(main_height) + "\" fill=\"none\" stroke=\"#999999\"/>\n");
  const double x_label_y = l.bottom + 17, y_label_x = l.left - 6;
  for (double t = ax.low; t <= ax.high + ax.step / 2; t += ax.step) {
    const double px = ax.map(t);
    add("<line class=\"xtick\" data-log2=\"" + num(t) + "\" x1=\"" + num(px) + "\" y1=\"" + num(l.main_top) + "\" x2=\"" +
        num(px) + "\" y2=\"" + num(l.main_bottom) + "\" stroke=\"#e4e4e4\"/>\n");
    add("<line x1=\"" + num(px) + "\" y1=\"" + num(l.bottom) + "\" x2=\"" + num(px) + "\" y2=\"" + num(l.bottom + 4) +
        "\" stroke=\"#999999\"/>\n");
    add(power_label(px, x_label_y, t, "middle"));
  }
  for (double t = ay.low; t <= ay.high + ay.step / 2; t += ay.step) {
    const double py = ay.map(t);
    add("<line class=\"ytick\" data-log2=\"" + num(t) + "\" x1=\"" + num(l.main_left) + "\" y1=\"" + num(py) + "\" x2=\"" +
        num(l.main_right) + "\" y2=\"" + num(py) + "\" stroke=\"#e4e4e4\"/>\n");
    add("<line x1=\"" + num(l.left - 4) + "\" y1=\"" + num(py) + "\" x2=\"" + num(l.left) + "\" y2=\"" + num(py) +
        "\" stroke=\"#999999\"/>\n");
    add(power_label(y_label_x - 2, py + 4, t, "end"));
  }
  add("<text x=\"" + num((l.main_left + l.main_right) / 2) + "\" y=\"" + num(l.bottom + 36) +
      "\" text-anchor=\"middle\" font-size=\"12\">|x| (log scale, base 2)</text>\n");
  add("<text x=\"16\" y=\"" + num((l.main_top + l.main_bottom) / 2) + "\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 16 " +
      num((l.main_top + l.main_bottom) / 2) + ")\">ULP(x) (log scale, base 2)</text>\n");

  // Binade edges: where a marker line says the ULP changes.
  double last_edge = -1e300;
  for (const auto& [column, lx] : data.edges()) {
    const double px = ax.map(lx);
    if (px - last_edge < 1) continue;
    last_edge = px;
    add("<line class=\"edge\" x1=\"" + num(px) + "\" y1=\"" + num(l.main_top) + "\" x2=\"" + num(px) + "\" y2=\"" +
        num(l.bottom) + "\" stroke=\"#f0a050\" stroke-opacity=\"0.8\" stroke-dasharray=\"4 3\"/>\n");
  }

  // The points, series by series. A mark within two pixels of a mark of an
  // earlier series would hide it: it is drawn as an outline around that
  // place instead, one size larger for every earlier series there, so that
  // a range over the same x as an earlier one stays visible.
  long long points = 0;
  int rings = 0;  // the largest outline drawn
  std::map<std::pair<long, long>, unsigned> series_at;  // pixel -> bit set of the series marked there
  std::string marks;
  for (const auto& [key, g] : groups) {
    const auto [series, slot, pixel] = key;
    const bool negative = slot >= shape_count;
    const int shape = slot % shape_count;
    const char* colour = palette[static_cast<std::size_t>(series)];
    const std::string cls = std::string("pt s") + std::to_string(series) + " " + shape_ids[shape] + (negative ? " neg" : "") +
                            (g.column == PlotData::zero_column ? " zx" : g.column == PlotData::infinity_column ? " ix" : "");
    const double low_y = place_y(g.low.ly), high_y = place_y(g.high.ly);
    const bool two = std::abs(low_y - high_y) >= 0.5;
    const Candidate* drawn[2] = {&g.low, two ? &g.high : nullptr};
    for (int k = 0; k < 2 && drawn[k]; ++k) {
      const Candidate& c = *drawn[k];
      const double x = place_x(c.lx, g.column, series), y = place_y(c.ly);
      const long px = std::lround(x), py = std::lround(y);
      unsigned earlier = 0;
      for (long dx = -2; dx <= 2; ++dx)
        for (long dy = -2; dy <= 2; ++dy) {
          const auto it = series_at.find({px + dx, py + dy});
          if (it != series_at.end()) earlier |= it->second & ((1u << series) - 1);
        }
      series_at[{px, py}] |= 1u << series;
      const int ring = std::popcount(earlier);
      rings = std::max(rings, ring);
      const std::string paint = ring > 0   ? std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"1.4\""
                                : negative ? std::string("fill=\"#ffffff\" stroke=\"") + colour + "\" stroke-width=\"1.4\""
                                           : std::string("fill=\"") + colour + "\"";
      marks += "<use xlink:href=\"#" + shape_id(shape, ring) + "\" class=\"" + cls + (std::isinf(c.ly) ? " zu" : "") +
               (ring > 0 ? " over" : "") + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + paint +
               (k == 0 ? " data-rows=\"" + std::to_string(g.rows) + "\"" : "") + "/>\n";
      ++points;
    }
  }
  if (rings > 0) {
    add("<defs>\n");
    for (int ring = 1; ring <= rings; ++ring)
      for (int shape = 0; shape < shape_count; ++shape) add(shape_def(shape, ring));
    add("</defs>\n");
  }
  add(marks);
  if (counts.drawn == 0)
    add("<text x=\"" + num((l.main_left + l.main_right) / 2) + "\" y=\"" + num((l.main_top + l.main_bottom) / 2) +
        "\" text-anchor=\"middle\" font-size=\"14\" fill=\"#888888\">no rows to draw</text>\n");

  // Legend, right of the plot.
  double ly = 56;
  const double lx = 610;
  add("<g class=\"legend\">\n");
  auto legend_line = [&](const std::string& symbol, const std::string& text) {
    add(symbol);
    add("<text x=\"" + num(lx + 16) + "\" y=\"" + num(ly + 4) + "\">" + text + "</text>\n");
    ly += 17;
  };
  auto at = [&](const char* id, const std::string& paint) {
    return "<use xlink:href=\"#" + std::string(id) + "\" x=\"" + num(lx + 5) + "\" y=\"" + num(ly) + "\" " + paint + "/>\n";
  };
  add("<text x=\"" + num(lx) + "\" y=\"" + num(ly - 14) + "\" font-weight=\"bold\">Ranges</text>\n");
  for (std::size_t s = 0; s < data.series().size(); ++s) {
    const SeriesInfo& info = data.series()[s];
    const std::string name = info.first_range == info.last_range
                                 ? "range " + std::to_string(info.first_range)
                                 : "ranges " + std::to_string(info.first_range) + "\xE2\x80\x93" + std::to_string(info.last_range);
    if (info.rows == 0) {  // counted in the note, so listed here too
      legend_line("", name + ": no rows");
      continue;
    }
    legend_line(at("st", std::string("fill=\"") + palette[s] + "\""), name + ": " + count_text(info.rows, "row", "rows"));
    add("<text x=\"" + num(lx + 16) + "\" y=\"" + num(ly + 1) + "\" font-size=\"9.5\" fill=\"#666666\">" +
        short_value(info.first_x) + (info.rows > 1 ? " \xE2\x80\xA6 " + short_value(info.last_x) : std::string()) + "</text>\n");
    ly += 14;
  }
  if (data.series().empty()) legend_line("", "(none)");
  ly += 10;
  add("<text x=\"" + num(lx) + "\" y=\"" + num(ly - 6) + "\" font-weight=\"bold\">x + ULP(x)/2</text>\n");
  ly += 8;
  const std::string grey = "fill=\"#555555\"";
  legend_line(at("up", grey), "rounds up (x2 &gt; x)");
  legend_line(at("st", grey), "ties back to x (x2 = x)");
  if (counts.no_comparison > 0) legend_line(at("nc", grey), "not written (run stopped)");
  if (rings > 0)
    legend_line(at("st", grey) + at("st-o1", "fill=\"none\" stroke=\"#555555\" stroke-width=\"1.4\""),
                "a later range on the same x");
  if (counts.negative_x > 0) legend_line(at("st", "fill=\"#ffffff\" stroke=\"#555555\" stroke-width=\"1.4\""), "x &lt; 0, placed at |x|");
  if (!data.edges().empty())
    legend_line("<line x1=\"" + num(lx) + "\" y1=\"" + num(ly) + "\" x2=\"" + num(lx + 10) + "\" y2=\"" + num(ly) +
                    "\" stroke=\"#f0a050\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n",
                "binade edge (ULP changes)");
  auto band_swatch = [&] {
    return "<rect x=\"" + num(lx) + "\" y=\"" + num(ly - 5) + "\" width=\"10\" height=\"10\" fill=\"" + band_fill +
           "\" stroke=\"#cccccc\"/>\n";
  };
  if (zero_ulp_band) legend_line(band_swatch(), "ULP(x) = 0 (subnormal x)");
  if (zero_x_band) legend_line(band_swatch(), "x = 0");
  if (infinity_band) legend_line(band_swatch(), "x = \xC2\xB1Infinity");
  add("</g>\n");

  // Notes: how much was read and drawn, and what could not be drawn.
  std::vector<std::string> notes;
  std::string first = count_text(counts.rows, "row", "rows") + " in " + count_text(summary.ranges, "range", "ranges") +
                      ", " + std::to_string(counts.drawn) + " drawn";
  if (points < counts.drawn) first += " as " + count_text(points, "point", "points") + " (per pixel column the smallest and largest ULP)";
  notes.push_back(first + ".");
  std::string missing;
  auto also = [&missing](long long n, const std::string& what) {
    if (n == 0) return;
    missing += (missing.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  also(counts.asterisk_rows, counts.asterisk_rows == 1 ? "row with asterisk fields (no value)" : "rows with asterisk fields (no value)");
  also(counts.nan_x, counts.nan_x == 1 ? "row with x = NaN" : "rows with x = NaN");
  also(counts.ulp_unusable, counts.ulp_unusable == 1 ? "row with ULP(x) infinite, NaN or negative"
                                                     : "rows with ULP(x) infinite, NaN or negative");
  if (!missing.empty()) notes.push_back("Not drawn: " + missing + ".");
  if (!summary.closed) notes.push_back("The file has no closing line: the run was stopped.");
  double ny = 462;
  for (const std::string& n : notes) {
    add("<text class=\"note\" x=\"12\" y=\"" + num(ny) + "\">" + n + "</text>\n");
    ny += 15;
  }
  add("</svg>\n");
  return svg;
}

}  // namespace plot
