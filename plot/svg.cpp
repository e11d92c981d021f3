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

// One colour per series, indexed by the series number that PlotData gives a row; marks and their
// legend entries use the same index, so a series keeps its colour in both places.
constexpr std::array<const char*, max_series> palette{
    "#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
// Indexed by Shape, so the order must stay that of the enum; each string is both the id of a
// shape's definition and a class name on its marks.
constexpr const char* shape_ids[shape_count] = {"st", "nc", "up"};
constexpr const char* ink = "#333333";
constexpr const char* band_fill = "#f1f1f1";

// Formats with one decimal and drops a trailing ".0", so whole coordinates print without a
// fraction; -0.04 prints as "-0.0", becomes "-0" and then "0".
std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  std::string s = buffer;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

std::string count_text(long long n, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so 0 reads "0 rows".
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
  // Rounding to three decimals can carry into a fourth digit: 9.9997E+03 would print as
  // 10.000E+03, so such a mantissa becomes 1 with the exponent one higher, giving 1.000E+04. %02d
  // pads only to two digits, so an exponent of three or four digits prints in full.
  double m = r.mantissa;
  int e = r.exponent10;
  if (m >= 9.9995) { m = 1; ++e; }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s%.3fE%c%02d", r.negative ? "-" : "", m, e < 0 ? '-' : '+', std::abs(e));
  return buffer;
}

// A "nice" step in log2 units: 1, 2, 5, 10, 20, 50, ... giving at most `most` intervals.
double tick_step(double span, int most) {
  // Tries 1, 2 and 5 times each power of ten and returns the first step that splits the span into
  // at most `most` parts; span 30 with most 8 gives 30, 15, then 6 intervals for step 5.
  for (double scale = 1;; scale *= 10)
    for (double m : {1.0, 2.0, 5.0})
      if (span / (m * scale) <= most) return m * scale;
}

// A linear map from log2 units to pixels; pixel_low may exceed pixel_high, as on the y axis, where
// larger values go up. It divides by high - low, which make_axis keeps above zero.
struct Axis {
  double low = 0, high = 1, step = 1;  // log2 units, low and high multiples of step
  double pixel_low = 0, pixel_high = 1;
  double map(double v) const { return pixel_low + (v - low) / (high - low) * (pixel_high - pixel_low); }
};

Axis make_axis(bool have, double min, double max, int most, double pixel_low, double pixel_high) {
  Axis a;
  // With nothing placed the axis spans 2^0 to 2^1, so the frame and ticks still draw.
  if (!have) { min = 0; max = 1; }
  // The printed digits are rounded: a power of two may read as 2^-22.0000001.
  constexpr double slack = 1e-6;
  // Example: min -22.0000001 and max 3.4 give low -22 and high 4; the span 26 with most 8 takes
  // step 5, and rounding outward to multiples of 5 gives an axis from -25 to 5.
  double low = std::floor(min + slack), high = std::ceil(max - slack);
  // A single value, such as min = max = -3, would give a zero span; the axis then covers one unit
  // above it.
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
  // The label's y is the baseline of the "2"; the exponent is raised 5 units in a smaller font.
  std::string e = num(exponent);
  if (e[0] == '-') e = "\xE2\x88\x92" + e.substr(1);  // a true minus sign
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">2<tspan dy=\"-5\" font-size=\"9\">" +
         e + "</tspan></text>\n";
}

// A shape centred on 0,0: the mark itself (ring 0), or its outline grown
// for the ring-th range drawn over an earlier one at the same place.
std::string shape_id(int shape, int ring) {
  // Ring 0 uses the bare id ("st"); ring 2 of the same shape is "st-o2".
  return std::string(shape_ids[shape]) + (ring > 0 ? "-o" + std::to_string(ring) : "");
}

std::string shape_def(int shape, int ring) {
  // Each ring scales the shape by 0.8 more: ring 1 gives a circle of radius 3.3 × 1.8, printed as
  // 5.9. The path is a triangle with its point upward, since SVG's y grows downward; any other
  // shape, here shape_no_comparison, is a square.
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
  // The number of rows the candidate stands for; pixel_groups gives the high candidate 0, so that
  // a slot's rows are not counted twice.
  long long rows;
};

// Where everything stands: the frame (bands included), the main area inside
// it, the axes of the main area and the centres of the bands.
struct Frame {
  // The bands are taken from inside these bounds: make_frame narrows the main_ edges, not the
  // frame itself.
  double left = 72, right = 592, top = 50, bottom = 404;  // the whole frame, bands included
  double main_left = 72, main_right = 592, main_top = 50, main_bottom = 404;
  static constexpr double band = 22, gap = 6, pad = 8;
  bool zero_x_band = false, infinity_band = false, zero_ulp_band = false;
  Axis ax, ay;
  double zero_x_center = 0, infinity_center = 0, zero_ulp_center = 0;

  double main_width() const { return main_right - main_left; }
  double main_height() const { return main_bottom - main_top; }
  // In the narrow bands the series stand side by side, so that none hides another.
  double place_x(double lx, std::int64_t column, int series) const {
    // Series 0 to 3 sit at -5.25, -1.75, 1.75 and 5.25 from the band's centre, within its width of
    // 22; series 4 to 7 take the same places again.
    const double offset = (series % 4 - 1.5) * 3.5;
    if (column == PlotData::zero_column) return zero_x_center + offset;
    if (column == PlotData::infinity_column) return infinity_center + offset;
    return ax.map(lx);
  }
  // A ULP of 0 has log2 minus infinity, which lands at the centre of the zero-ULP band.
  double place_y(double ly) const { return std::isinf(ly) ? zero_ulp_center : ay.map(ly); }
};

// Each band appears only when at least one row needs it and costs band + gap pixels of the main
// area. The axes map into the main area less pad on each side; the y axis runs from bottom to top.
// Band centres are measured from the outer frame edges.
Frame make_frame(const PlotData& data) {
  const Counts& counts = data.counts();
  Frame f;
  f.zero_x_band = counts.zero_x > 0;
  f.infinity_band = counts.infinite_x > 0;
  f.zero_ulp_band = counts.zero_ulp > 0;
  if (f.zero_x_band) f.main_left += Frame::band + Frame::gap;
  if (f.infinity_band) f.main_right -= Frame::band + Frame::gap;
  if (f.zero_ulp_band) f.main_bottom -= Frame::band + Frame::gap;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  const bool have_x = data.x_range(x_min, x_max);
  const bool have_y = data.ulp_range(y_min, y_max);
  f.ax = make_axis(have_x, x_min, x_max, 8, f.main_left + Frame::pad, f.main_right - Frame::pad);
  f.ay = make_axis(have_y, y_min, y_max, 7, f.main_bottom - Frame::pad, f.main_top + Frame::pad);
  f.zero_x_center = f.left + Frame::band / 2;
  f.infinity_center = f.right - Frame::band / 2;
  f.zero_ulp_center = f.bottom - Frame::band / 2;
  return f;
}

// A long file name keeps its beginning and its end around an ellipsis, cut
// between whole UTF-8 characters.
std::string shown_name(const std::string& name) {
  constexpr std::size_t keep = 24;
  // A name of up to 51 bytes stays whole; a longer one keeps about 24 bytes at each end.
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
      // Second-byte bounds reject overlong three- and four-byte forms, the surrogates after 0xED
      // and values above U+10FFFF after 0xF4.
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

namespace {

// Thinned once more, now to pixel columns: per series, slot and pixel column
// the rows with the smallest and the largest ULP.
struct Group {
  Candidate low{0, 0, 0}, high{0, 0, 0};
  // The PlotData column of the last cell merged here; series_marks uses it to tell the band groups
  // from the rest.
  std::int64_t column = 0;
  long long rows = 0;
};
using Groups = std::map<std::tuple<int, int, long long>, Group>;

// Several PlotData columns can fall into one pixel column; they merge here, keeping the candidates
// with the smallest and largest log2 ULP, with earlier candidates winning ties. Only the low
// candidate adds to rows, so each slot's count enters once.
Groups pixel_groups(const PlotData& data, const Axis& ax) {
  Groups groups;
  for (const auto& [key, cell] : data.cells()) {
    for (int slot = 0; slot < static_cast<int>(cell.slots.size()); ++slot) {
      const Slot& s = cell.slots[static_cast<std::size_t>(slot)];
      if (s.rows == 0) continue;
      for (const Candidate c : {Candidate{s.low_lx, s.low_ly, s.rows}, Candidate{s.high_lx, s.high_ly, 0}}) {
        // The band columns get pixels -1 and -2 of their own, so their lx, which has no place on
        // the axis, is never mapped.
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
  return groups;
}

// The start of the picture: its size, title, shapes, background and headings.
void add_heading(std::string& svg, int kind, const std::string& file_name) {
  const std::string W = std::to_string(picture_width), H = std::to_string(picture_height);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + W +
         "\" height=\"" + H + "\" viewBox=\"0 0 " + W + " " + H +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"11\" fill=\"" + ink + "\">\n";
  // Kinds other than 4, 8 and 16, including 0 when the file had no column header, read "kind
  // unknown".
  const std::string kind_text = kind == 4    ? "kind 4 (binary32)"
                                : kind == 8  ? "kind 8 (binary64)"
                                : kind == 16 ? "kind 16 (binary128)"
                                             : "kind unknown";
  // The title holds the full name, the visible line below it the shortened one; both go through
  // xml_text.
  svg += "<title>ULP(x) against |x|, " + kind_text + ": " + xml_text(file_name) + "</title>\n";
  // Only the ring-0 shapes are defined here; add_series defines the outlines when a mark needs
  // them.
  svg += "<defs>\n" + shape_def(shape_rounds_up, 0) + shape_def(shape_stays, 0) + shape_def(shape_no_comparison, 0) +
         "</defs>\n";
  svg += "<rect width=\"" + W + "\" height=\"" + H + "\" fill=\"#ffffff\"/>\n";
  // Centred on the default frame, so the headings do not move when bands narrow the main area.
  const std::string centre = num((Frame{}.left + Frame{}.right) / 2);
  svg += "<text class=\"title\" x=\"" + centre + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">ULP(x) against |x| \xE2\x80\x94 " +
         kind_text + "</text>\n";
  svg += "<text class=\"file\" x=\"" + centre + "\" y=\"38\" text-anchor=\"middle\" fill=\"#666666\">" +
         xml_text(shown_name(file_name)) + "</text>\n";
}

// A band beside the main area, with its label.
std::string band(const char* cls, double x, double y, double width, double height) {
  return "<rect class=\"band " + std::string(cls) + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(width) +
         "\" height=\"" + num(height) + "\" fill=\"" + band_fill + "\" stroke=\"#cccccc\"/>\n";
}

// Bands for the values a log scale cannot hold: x = 0, infinite x, ULP(x) = 0.
void add_bands(std::string& svg, const Frame& f) {
  // The zero-x band runs down the left edge of the frame and the infinity band down the right,
  // both as tall as the main area; the zero-ULP band runs along the bottom, as wide as the main
  // area.
  if (f.zero_x_band)
    svg += band("zx", f.left, f.main_top, Frame::band, f.main_height()) + "<text x=\"" + num(f.zero_x_center) + "\" y=\"" +
           num(f.main_top - 4) + "\" text-anchor=\"middle\" font-size=\"10\">x=0</text>\n";
  if (f.infinity_band)
    svg += band("ix", f.right - Frame::band, f.main_top, Frame::band, f.main_height()) + "<text x=\"" +
           num(f.infinity_center) + "\" y=\"" + num(f.main_top - 4) +
           "\" text-anchor=\"middle\" font-size=\"10\">\xC2\xB1\xE2\x88\x9E</text>\n";
  if (f.zero_ulp_band)
    svg += band("zu", f.main_left, f.bottom - Frame::band, f.main_width(), Frame::band) + "<text x=\"" +
           num(f.main_left - 4) + "\" y=\"" + num(f.zero_ulp_center + 4) + "\" text-anchor=\"end\">0</text>\n";
}

// The main area with its grid at powers of two, the ticks and their labels,
// and the names of the axes.
void add_axes(std::string& svg, const Frame& f) {
  svg += "<rect class=\"plot-area\" x=\"" + num(f.main_left) + "\" y=\"" + num(f.main_top) + "\" width=\"" +
         num(f.main_width()) + "\" height=\"" + num(f.main_height()) + "\" fill=\"none\" stroke=\"#999999\"/>\n";
  const double x_label_y = f.bottom + 17, y_label_x = f.left - 6;
  // Stepping to high + step/2 instead of high keeps the last tick when repeated additions drift
  // just past high.
  for (double t = f.ax.low; t <= f.ax.high + f.ax.step / 2; t += f.ax.step) {
    const double px = f.ax.map(t);
    svg += "<line class=\"xtick\" data-log2=\"" + num(t) + "\" x1=\"" + num(px) + "\" y1=\"" + num(f.main_top) +
           "\" x2=\"" + num(px) + "\" y2=\"" + num(f.main_bottom) + "\" stroke=\"#e4e4e4\"/>\n";
    // Ticks and labels hang from the outer frame, so they sit outside the bands; the grid line
    // above stays within the main area.
    svg += "<line x1=\"" + num(px) + "\" y1=\"" + num(f.bottom) + "\" x2=\"" + num(px) + "\" y2=\"" + num(f.bottom + 4) +
           "\" stroke=\"#999999\"/>\n";
    svg += power_label(px, x_label_y, t, "middle");
  }
  for (double t = f.ay.low; t <= f.ay.high + f.ay.step / 2; t += f.ay.step) {
    const double py = f.ay.map(t);
    svg += "<line class=\"ytick\" data-log2=\"" + num(t) + "\" x1=\"" + num(f.main_left) + "\" y1=\"" + num(py) +
           "\" x2=\"" + num(f.main_right) + "\" y2=\"" + num(py) + "\" stroke=\"#e4e4e4\"/>\n";
    svg += "<line x1=\"" + num(f.left - 4) + "\" y1=\"" + num(py) + "\" x2=\"" + num(f.left) + "\" y2=\"" + num(py) +
           "\" stroke=\"#999999\"/>\n";
    svg += power_label(y_label_x - 2, py + 4, t, "end");
  }
  const std::string middle_y = num((f.main_top + f.main_bottom) / 2);
  svg += "<text x=\"" + num((f.main_left + f.main_right) / 2) + "\" y=\"" + num(f.bottom + 36) +
         "\" text-anchor=\"middle\" font-size=\"12\">|x| (log scale, base 2)</text>\n";
  // The y-axis name is turned a quarter turn about its own anchor point at x = 16.
  svg += "<text x=\"16\" y=\"" + middle_y + "\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 16 " +
         middle_y + ")\">ULP(x) (log scale, base 2)</text>\n";
}

// Binade edges: where a marker line says the ULP changes.
void add_binade_edges(std::string& svg, const Frame& f, const PlotData& data) {
  // Edges come in column order; one less than a pixel right of the last one drawn is skipped, and
  // the start value lets the first through. Edge lines run down to the frame's bottom, across the
  // zero-ULP band.
  double last_edge = -1e300;
  for (const auto& [column, lx] : data.edges()) {
    const double px = f.ax.map(lx);
    if (px - last_edge < 1) continue;
    last_edge = px;
    svg += "<line class=\"edge\" x1=\"" + num(px) + "\" y1=\"" + num(f.main_top) + "\" x2=\"" + num(px) + "\" y2=\"" +
           num(f.bottom) + "\" stroke=\"#f0a050\" stroke-opacity=\"0.8\" stroke-dasharray=\"4 3\"/>\n";
  }
}

// What the points came to: how many, and the largest outline drawn.
struct Marks {
  std::string svg;
  long long points = 0;
  // The largest ring drawn; add_series defines outlines up to it, and the legend shows an outline
  // entry when it is above 0.
  int rings = 0;
};

// A mark within two pixels of a mark of an earlier series would hide it: it
// is drawn as an outline around that place instead, one size larger for
// every earlier series there, so that a range over the same x as an earlier
// one stays visible. `series_at`: pixel -> bit set of the series marked there.
int ring_at(std::map<std::pair<long, long>, unsigned>& series_at, double x, double y, int series) {
  // Looks at the 5 × 5 pixels around the rounded place and counts the distinct lower-numbered
  // series found there; marks of the same series do not count. Example: series 0 and 2 nearby give
  // series 3 the mask 0b101 and ring 2. The place is then recorded as holding this series.
  const long px = std::lround(x), py = std::lround(y);
  unsigned earlier = 0;
  for (long dx = -2; dx <= 2; ++dx)
    for (long dy = -2; dy <= 2; ++dy) {
      const auto it = series_at.find({px + dx, py + dy});
      if (it != series_at.end()) earlier |= it->second & ((1u << series) - 1);
    }
  series_at[{px, py}] |= 1u << series;
  return std::popcount(earlier);
}

// The points, series by series: one or two marks per pixel group (its
// smallest and largest ULP, when they lie apart).
Marks series_marks(const Frame& f, const Groups& groups) {
  Marks m;
  std::map<std::pair<long, long>, unsigned> series_at;
  // Groups iterate in key order, series first, so every lower series is placed before a higher
  // one: ring_at depends on this.
  for (const auto& [key, g] : groups) {
    const auto [series, slot, pixel] = key;
    const bool negative = slot >= shape_count;
    const int shape = slot % shape_count;
    const char* colour = palette[static_cast<std::size_t>(series)];
    const std::string cls = std::string("pt s") + std::to_string(series) + " " + shape_ids[shape] + (negative ? " neg" : "") +
                            (g.column == PlotData::zero_column ? " zx" : g.column == PlotData::infinity_column ? " ix" : "");
    // A second mark only when the two lie at least half a pixel apart; two ULPs of 0 both land at
    // the band centre and give one mark.
    const bool two = std::abs(f.place_y(g.low.ly) - f.place_y(g.high.ly)) >= 0.5;
    const Candidate* drawn[2] = {&g.low, two ? &g.high : nullptr};
    for (int k = 0; k < 2 && drawn[k]; ++k) {
      const Candidate& c = *drawn[k];
      const double x = f.place_x(c.lx, g.column, series), y = f.place_y(c.ly);
      const int ring = ring_at(series_at, x, y, series);
      m.rings = std::max(m.rings, ring);
      // An outline is drawn without fill so that the mark beneath stays visible; a negative x gets
      // a white fill with a coloured edge, otherwise the mark is solid.
      const std::string paint = ring > 0   ? std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"1.4\""
                                : negative ? std::string("fill=\"#ffffff\" stroke=\"") + colour + "\" stroke-width=\"1.4\""
                                           : std::string("fill=\"") + colour + "\"";
      m.svg += "<use xlink:href=\"#" + shape_id(shape, ring) + "\" class=\"" + cls + (std::isinf(c.ly) ? " zu" : "") +
               (ring > 0 ? " over" : "") + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + paint +
               (k == 0 ? " data-rows=\"" + std::to_string(g.rows) + "\"" : "") + "/>\n";
      ++m.points;
    }
  }
  return m;
}

// The marks, after the outlines they use; a word where there is nothing to draw.
void add_series(std::string& svg, const Frame& f, const Marks& marks, const Counts& counts) {
  // The outline definitions precede the marks that use them.
  if (marks.rings > 0) {
    svg += "<defs>\n";
    for (int ring = 1; ring <= marks.rings; ++ring)
      for (int shape = 0; shape < shape_count; ++shape) svg += shape_def(shape, ring);
    svg += "</defs>\n";
  }
  svg += marks.svg;
  // Rows may have been read and still none placed, for example when every x is a NaN.
  if (counts.drawn == 0)
    svg += "<text x=\"" + num((f.main_left + f.main_right) / 2) + "\" y=\"" + num((f.main_top + f.main_bottom) / 2) +
           "\" text-anchor=\"middle\" font-size=\"14\" fill=\"#888888\">no rows to draw</text>\n";
}

// The legend, right of the plot, one line below the other.
class Legend {
 public:
  // Holds a reference to the picture text: the Legend must not outlive it. Each line advances y by
  // 17.
  explicit Legend(std::string& svg) : svg_(svg) {}
  static constexpr double x = 610;
  double y = 56;

  void line(const std::string& symbol, const std::string& text) {
    svg_ += symbol;
    svg_ += "<text x=\"" + num(x + 16) + "\" y=\"" + num(y + 4) + "\">" + text + "</text>\n";
    y += 17;
  }
  std::string at(const char* id, const std::string& paint) const {
    // A symbol's centre sits 5 right of x and on y, level with its text, whose baseline is y + 4.
    return "<use xlink:href=\"#" + std::string(id) + "\" x=\"" + num(x + 5) + "\" y=\"" + num(y) + "\" " + paint + "/>\n";
  }
  std::string band_swatch() const {
    return "<rect x=\"" + num(x) + "\" y=\"" + num(y - 5) + "\" width=\"10\" height=\"10\" fill=\"" + band_fill +
           "\" stroke=\"#cccccc\"/>\n";
  }
  void heading(const char* text, double above) {
    svg_ += "<text x=\"" + num(x) + "\" y=\"" + num(y - above) + "\" font-weight=\"bold\">" + text + "</text>\n";
  }
  void add(const std::string& text) { svg_ += text; }

 private:
  std::string& svg_;
};

// Each series: its ranges, its rows, and its first and last x.
void legend_ranges(Legend& legend, const PlotData& data) {
  legend.heading("Ranges", 14);
  for (std::size_t s = 0; s < data.series().size(); ++s) {
    const SeriesInfo& info = data.series()[s];
    const std::string name = info.first_range == info.last_range
                                 ? "range " + std::to_string(info.first_range)
                                 : "ranges " + std::to_string(info.first_range) + "\xE2\x80\x93" + std::to_string(info.last_range);
    // A series without rows gets a line but no symbol.
    if (info.rows == 0) {  // counted in the note, so listed here too
      legend.line("", name + ": no rows");
      continue;
    }
    legend.line(legend.at("st", std::string("fill=\"") + palette[s] + "\""), name + ": " + count_text(info.rows, "row", "rows"));
    // The first and last x go in a smaller line below the series' entry, which needs 14 units
    // more.
    legend.add("<text x=\"" + num(Legend::x + 16) + "\" y=\"" + num(legend.y + 1) + "\" font-size=\"9.5\" fill=\"#666666\">" +
               short_value(info.first_x) + (info.rows > 1 ? " \xE2\x80\xA6 " + short_value(info.last_x) : std::string()) +
               "</text>\n");
    legend.y += 14;
  }
  if (data.series().empty()) legend.line("", "(none)");
}

// The shapes, outlines, lines and bands that the picture uses.
void legend_symbols(Legend& legend, const Frame& f, const PlotData& data, int rings) {
  const Counts& counts = data.counts();
  // Each entry after the two rounding shapes appears only when something in the picture needs it.
  legend.y += 10;
  legend.heading("x + ULP(x)/2", 6);
  legend.y += 8;
  const std::string grey = "fill=\"#555555\"";
  legend.line(legend.at("up", grey), "rounds up (x2 &gt; x)");
  legend.line(legend.at("st", grey), "ties back to x (x2 = x)");
  if (counts.no_comparison > 0) legend.line(legend.at("nc", grey), "not written (run stopped)");
  // "st-o1" is defined by add_series only when the largest ring is above 0, the same test as here.
  if (rings > 0)
    legend.line(legend.at("st", grey) + legend.at("st-o1", "fill=\"none\" stroke=\"#555555\" stroke-width=\"1.4\""),
                "a later range on the same x");
  if (counts.negative_x > 0)
    legend.line(legend.at("st", "fill=\"#ffffff\" stroke=\"#555555\" stroke-width=\"1.4\""), "x &lt; 0, placed at |x|");
  if (!data.edges().empty())
    legend.line("<line x1=\"" + num(Legend::x) + "\" y1=\"" + num(legend.y) + "\" x2=\"" + num(Legend::x + 10) + "\" y2=\"" +
                    num(legend.y) + "\" stroke=\"#f0a050\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n",
                "binade edge (ULP changes)");
  if (f.zero_ulp_band) legend.line(legend.band_swatch(), "ULP(x) = 0 (subnormal x)");
  if (f.zero_x_band) legend.line(legend.band_swatch(), "x = 0");
  if (f.infinity_band) legend.line(legend.band_swatch(), "x = \xC2\xB1Infinity");
}

// The ranges first, then the symbols, both moving down one Legend position.
void add_legend(std::string& svg, const Frame& f, const PlotData& data, int rings) {
  svg += "<g class=\"legend\">\n";
  Legend legend(svg);
  legend_ranges(legend, data);
  legend_symbols(legend, f, data, rings);
  svg += "</g>\n";
}

// Notes: how much was read and drawn, and what could not be drawn.
void add_notes(std::string& svg, const Counts& counts, const ResultsSummary& summary, long long points) {
  std::vector<std::string> notes;
  std::string first = count_text(counts.rows, "row", "rows") + " in " + count_text(summary.ranges, "range", "ranges") +
                      ", " + std::to_string(counts.drawn) + " drawn";
  // "as N points" is added only when thinning drew fewer points than rows.
  if (points < counts.drawn) first += " as " + count_text(points, "point", "points") + " (per pixel column the smallest and largest ULP)";
  notes.push_back(first + ".");
  std::string missing;
  // Skips counts of zero and joins the rest with commas into one sentence.
  auto also = [&missing](long long n, const std::string& what) {
    if (n == 0) return;
    missing += (missing.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  also(counts.asterisk_rows, counts.asterisk_rows == 1 ? "row with asterisk fields (no value)" : "rows with asterisk fields (no value)");
  also(counts.nan_x, counts.nan_x == 1 ? "row with x = NaN" : "rows with x = NaN");
  also(counts.ulp_unusable, counts.ulp_unusable == 1 ? "row with ULP(x) infinite, NaN or negative"
                                                     : "rows with ULP(x) infinite, NaN or negative");
  if (!missing.empty()) notes.push_back("Not drawn: " + missing + ".");
  // The sentence appears whenever the summary's closed flag is false, including for a file that
  // ended for any other reason.
  if (!summary.closed) notes.push_back("The file has no closing line: the run was stopped.");
  // Notes begin below the axis names, 15 units apart.
  double ny = 462;
  for (const std::string& n : notes) {
    svg += "<text class=\"note\" x=\"12\" y=\"" + num(ny) + "\">" + n + "</text>\n";
    ny += 15;
  }
}

}  // namespace

std::string render_svg(const PlotData& data, const ResultsSummary& summary, int kind, const std::string& file_name) {
  // The frame comes first, since axes, groups and marks all use its positions; the marks are
  // worked out before anything is written, because their ring count decides the outline
  // definitions and the legend, and their point count the first note.
  const Frame f = make_frame(data);
  const Marks marks = series_marks(f, pixel_groups(data, f.ax));
  std::string svg;
  // Only an initial capacity; the text grows beyond it as needed.
  svg.reserve(1 << 16);
  // Later elements paint over earlier ones: bands, grid and ticks, binade edges, then the marks,
  // then the legend and notes.
  add_heading(svg, kind, file_name);
  add_bands(svg, f);
  add_axes(svg, f);
  add_binade_edges(svg, f, data);
  add_series(svg, f, marks, data.counts());
  add_legend(svg, f, data, marks.rings);
  add_notes(svg, data.counts(), summary, marks.points);
  svg += "</svg>\n";
  return svg;
}

}  // namespace plot
