// ulp-plot as a user runs it: results files (golden ones of every kind, and
// a kind-16 file the program writes with values beyond a double) turned into
// SVG pictures that are well-formed XML, whose points are read back and found
// in the expected places; one picture per kind rendered to PNG by
// rsvg-convert; bad input ending with one line naming the file and the line,
// exit status 1 and no picture.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/golden_sessions.h"
#include "support/paths.h"

#include "support/results_table.h"
#include "support/run_program.h"

#include "layout/results_layout.h"
#include "tabulation/ulp48160.h"

namespace {

namespace fs = std::filesystem;

using test::golden;

using test::write_file;

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

test::Run plot(const fs::path& dir, std::vector<std::string> arguments) {
  return test::run_program("", {.directory = dir, .arguments = std::move(arguments)}, test::plot_program());
}

// The name="value" pairs of one element written on one line.
std::map<std::string, std::string> attributes(const std::string& element) {
  std::map<std::string, std::string> a;
  for (std::size_t eq = element.find("=\""); eq != std::string::npos; eq = element.find("=\"", eq + 1)) {
    const std::size_t name = element.rfind(' ', eq) + 1, close = element.find('"', eq + 2);
    if (close == std::string::npos) break;
    a[element.substr(name, eq - name)] = element.substr(eq + 2, close - eq - 2);
    eq = close;
  }
  return a;
}

struct Point {
  std::string cls;  // "pt s0 up neg ..."
  double x, y;
  long long rows;   // -1 when the point carries no count
  std::string shape;   // the shape it uses: "#st", "#st-o1", ...
  std::string colour;  // its series colour: the fill, or the stroke of a hollow point
  bool has(const std::string& token) const { return (" " + cls + " ").find(" " + token + " ") != std::string::npos; }
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool holds(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// The picture read back: its points, the pixel of a power of two on each axis, its frame.
struct Picture {
  std::string text;
  std::vector<Point> points;
  std::map<double, double> x_ticks, y_ticks;  // log2 -> pixel
  Rect area;
  std::map<std::string, Rect> bands;  // "zx", "ix", "zu"
  int edges = 0;

  static double map(const std::map<double, double>& ticks, double log2) {
    const auto first = ticks.begin(), last = std::prev(ticks.end());
    return first->second + (log2 - first->first) * (last->second - first->second) / (last->first - first->first);
  }
  double px(double log2) const { return map(x_ticks, log2); }
  double py(double log2) const { return map(y_ticks, log2); }
  long long rows() const {
    long long n = 0;
    for (const Point& p : points) n += p.rows > 0 ? p.rows : 0;
    return n;
  }
};

Picture read_picture(const fs::path& svg) {
  Picture p;
  p.text = test::read_file(svg);
  std::istringstream lines(p.text);
  for (std::string line; std::getline(lines, line);) {
    auto a = attributes(line);
    const std::string cls = a["class"];
    if (line.rfind("<use ", 0) == 0 && cls.rfind("pt ", 0) == 0) {
      const bool hollow = a["fill"] == "none" || a["fill"] == "#ffffff";
      p.points.push_back({cls, std::stod(a["x"]), std::stod(a["y"]), a.count("data-rows") ? std::stoll(a["data-rows"]) : -1,
                          a["xlink:href"], hollow ? a["stroke"] : a["fill"]});
    } else if (cls == "xtick") {
      p.x_ticks[std::stod(a["data-log2"])] = std::stod(a["x1"]);
    } else if (cls == "ytick") {
      p.y_ticks[std::stod(a["data-log2"])] = std::stod(a["y1"]);
    } else if (cls == "plot-area" || cls.rfind("band ", 0) == 0) {
      const Rect r{std::stod(a["x"]), std::stod(a["y"]), std::stod(a["width"]), std::stod(a["height"])};
      if (cls == "plot-area") p.area = r;
      else p.bands[cls.substr(5)] = r;
    } else if (cls == "edge") {
      ++p.edges;
    }
  }
  return p;
}

bool well_formed(const fs::path& svg) {
  return std::system(("xmllint --noout '" + svg.string() + "' 2>/dev/null").c_str()) == 0;
}

// What a point must be: its classes, and its place as log2 values or a band.
struct Expected {
  std::vector<std::string> classes;
  std::optional<double> lx, ly;  // empty: the point lies in the band its class names
};

bool in_band_x(const Picture& p, const char* band, double x) {
  return p.bands.count(band) > 0 && p.bands.at(band).holds(x, p.bands.at(band).y);
}

int count_matching(const Picture& p, const Expected& e) {
  int n = 0;
  for (const Point& pt : p.points) {
    bool ok = true;
    for (const auto& c : e.classes) ok = ok && pt.has(c);
    if (e.lx) ok = ok && std::abs(pt.x - p.px(*e.lx)) < 0.6;
    else ok = ok && (in_band_x(p, "zx", pt.x) || in_band_x(p, "ix", pt.x));
    if (e.ly) ok = ok && std::abs(pt.y - p.py(*e.ly)) < 0.6;
    else ok = ok && p.bands.count("zu") > 0 && p.bands.at("zu").holds(p.bands.at("zu").x, pt.y);
    n += ok;
  }
  return n;
}

struct GoldenPicture {
  const char* golden;
  const char* saved_as;      // the name it gets in the run's directory
  const char* title;         // part of the title
  long long rows_drawn;
  int points;                // -1: not checked exactly
  int edges;
  std::vector<Expected> expected;
  std::vector<std::string> notes;
};

void PrintTo(const GoldenPicture& c, std::ostream* os) { *os << c.golden; }

class PlotGolden : public testing::TestWithParam<GoldenPicture> {};

TEST_P(PlotGolden, PointsLieWhereTheRowsSay) {
  const GoldenPicture& c = GetParam();
  test::TempDir dir;
  write_file(dir.path() / c.saved_as, golden(c.golden));
  const auto run = plot(dir.path(), {c.saved_as});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const fs::path svg = dir.path() / fs::path(c.saved_as).replace_extension(".svg");
  ASSERT_TRUE(fs::exists(svg));
  EXPECT_TRUE(well_formed(svg));
  const Picture p = read_picture(svg);
  EXPECT_NE(p.text.find(c.title), std::string::npos) << c.title;
  EXPECT_EQ(p.rows(), c.rows_drawn);
  if (c.points >= 0) {
    EXPECT_EQ(static_cast<int>(p.points.size()), c.points);
  }
  EXPECT_EQ(p.edges, c.edges);
  for (const Point& pt : p.points) {
    bool inside = p.area.holds(pt.x, pt.y);
    for (const auto& [name, band] : p.bands) inside = inside || band.holds(pt.x, pt.y);
    EXPECT_TRUE(inside) << pt.cls << " at " << pt.x << "," << pt.y;
  }
  for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(count_matching(p, c.expected[i]), 1) << "expected point " << i;
  for (const auto& note : c.notes) EXPECT_NE(p.text.find(note), std::string::npos) << note;
}

const double l2_1_5 = std::log2(1.5);

INSTANTIATE_TEST_SUITE_P(
    Plot, PlotGolden,
    testing::Values(
        // 1.0 and 1.5 in the binade of 2^-23, 2.0 in the next: one edge at 2^1.
        GoldenPicture{"worked_example.rez", "t-4.rez", "<title>ULP(x) against |x|, kind 4 (binary32): t-4.rez</title>", 3, 3, 1,
                      {{{"s0", "st"}, 0.0, -23.0}, {{"s0", "st"}, l2_1_5, -23.0}, {{"s0", "st"}, 1.0, -22.0}},
                      {"3 rows in 1 range, 3 drawn."}},
        // x = 0 (twice, left band), a subnormal (ULP 0, bottom band), x = -1 (hollow), x2 rounding up.
        // Of the six edges (0.1, 0.2, 0.3, 0.5, 1.0000001, 1.5) two lie within a pixel of
        // the one before and are not drawn again.
        GoldenPicture{"kind4_edges.rez", "edges-4.rez", "kind 4", 19, -1, 4,
                      {{{"s0", "st", "zx"}, std::nullopt, -149.0},
                       {{"s5", "st", "zx"}, std::nullopt, -149.0},
                       {{"s1", "up"}, std::log2(1.0000001), -23.0},
                       {{"s2", "st", "zu"}, std::log2(9.9999461e-41), std::nullopt},
                       {{"s3", "up"}, std::log2(3.4028235e38), 104.0},
                       {{"s4", "up", "neg"}, 0.0, -23.0}},
                      {"19 rows in 9 ranges, 19 drawn", "x &lt; 0, placed at |x|", "ULP(x) = 0 (subnormal x)"}},
        GoldenPicture{"kind8_edges.rez", "e8-8.rez", "kind 8 (binary64)", 4, 4, 0,
                      {{{"s0", "st"}, 0.0, -52.0},
                       {{"s1", "st", "zx"}, std::nullopt, -1074.0},
                       {{"s2", "st", "zu"}, -1074.0, std::nullopt},
                       {{"s3", "up"}, 0.0, -52.0}},
                      {}},
        // Only x = 1 has a value in both fields; the asterisk rows are counted.
        GoldenPicture{"kind16_edges.rez", "t-16.rez", "kind 16 (binary128)", 1, 1, 0,
                      {{{"s0", "st"}, 0.0, -112.0}},
                      {"Not drawn: 3 rows with asterisk fields (no value)."}},
        // The accumulated x overflows: the last row is in the band of infinite x.
        GoldenPicture{"kind4_overflow_to_infinity.rez", "inf-4.rez", "kind 4", 20, 20, 4,
                      {{{"s0", "st", "ix"}, std::nullopt, -24.0}, {{"s0", "up"}, std::log2(1.7014116e37), 100.0}},
                      {}},
        // A run stopped by a zero step: no closing line.
        GoldenPicture{"zero_step_after_range.rez", "z-4.rez", "kind 4", 1, 1, 0, {{{"s0", "st"}, 0.0, -23.0}},
                      {"no closing line"}},
        // The header alone: the kind comes from the name.
        GoldenPicture{"invalid_kind_zero_step.rez", "k-4.rez", "kind 4 (binary32)", 0, 0, 0, {}, {"no rows to draw"}}),
    [](const auto& info) {
      std::string name = info.param.golden;
      return name.substr(0, name.find('.'));
    });

// Kind 16 from the program itself: values near 10^-900 and 10^900, far beyond a double.
const char* kind16_answers = "16\nq\n1e-900 1e-899 1e-900\ny\n1e300 1e300 1\ny\n1e900 1e900 1\ny\n3 100 3\ny\n-1 -1 1\nn\n";

TEST(PlotProgram, Kind16BeyondADoubleIsPlacedByItsDigits) {
  test::TempDir dir;
  ASSERT_EQ(test::run_program(kind16_answers, {.directory = dir.path()}).exit_status, 0);
  const auto run = plot(dir.path(), {"q-16.rez"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Picture p = read_picture(dir.path() / "q-16.svg");
  const double l10 = std::log2(10.0);
  EXPECT_EQ(p.rows(), 45);
  EXPECT_EQ(count_matching(p, {{"s1", "up"}, 300 * l10, 996.0 - 112}), 1);
  EXPECT_EQ(count_matching(p, {{"s2", "st"}, 900 * l10, 2989.0 - 112}), 1);
  for (const Point& pt : p.points)
    if (pt.has("s0")) {
      EXPECT_GE(pt.x, p.px(-900 * l10) - 0.6);
      EXPECT_LE(pt.x, p.px(-899 * l10) + 0.6);
    }
  EXPECT_NE(p.text.find("Not drawn: 1 row with asterisk fields"), std::string::npos);
}

TEST(PlotProgram, RangesFromTheEighthOnShareOneSeries) {
  test::TempDir dir;
  std::string answers = "4\nm\n";
  for (int k = 0; k < 10; ++k) answers += std::to_string(1 << k) + " " + std::to_string(1 << k) + " 1\n" + (k < 9 ? "y\n" : "n\n");
  ASSERT_EQ(test::run_program(answers, {.directory = dir.path()}).exit_status, 0);
  ASSERT_EQ(plot(dir.path(), {"m-4.rez"}).exit_status, 0);
  const Picture p = read_picture(dir.path() / "m-4.svg");
  EXPECT_EQ(p.points.size(), 10u);
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(count_matching(p, {{"s" + std::to_string(std::min(k, 7)), "st"}, double(k), k - 23.0}), 1) << k;
  EXPECT_NE(p.text.find("ranges 8\xE2\x80\x93" "10: 3 rows"), std::string::npos);
}

TEST(PlotProgram, ANaNRowIsCountedNotDrawn) {
  // x a NaN leaves its comparison line open; the run was stopped right after it.
  test::TempDir dir;
  const float xs[] = {1.0f, NAN};
  test::write_results_table<float>((dir.path() / "n-4.rez").string(), *layout::layout_of_kind(4), xs, ULP4);
  const std::string text = dir.read("n-4.rez");
  write_file(dir.path() / "n-4.rez", text.substr(0, text.rfind("  x1 <x") + 7));
  const auto run = plot(dir.path(), {"n-4.rez"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Picture p = read_picture(dir.path() / "n-4.svg");
  EXPECT_EQ(p.rows(), 1);
  EXPECT_NE(p.text.find("Not drawn: 1 row with x = NaN."), std::string::npos);
  EXPECT_NE(p.text.find("2 rows in 1 range, 1 drawn."), std::string::npos);
}

TEST(PlotProgram, OutputOptionAndStandardOutput) {
  test::TempDir dir;
  write_file(dir.path() / "t-4.rez", golden("worked_example.rez"));
  const auto to_file = plot(dir.path(), {"-o", "picture.svg", "t-4.rez"});
  ASSERT_EQ(to_file.exit_status, 0) << to_file.err;
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"picture.svg", "t-4.rez"}));
  const auto to_stdout = plot(dir.path(), {"t-4.rez", "-o", "-"});
  ASSERT_EQ(to_stdout.exit_status, 0);
  EXPECT_EQ(to_stdout.out, dir.read("picture.svg"));
  EXPECT_EQ(files_in(dir.path()).size(), 2u);
}

// The version is the project's, from the one place it is written.
TEST(PlotProgram, VersionIsTheProjectVersion) {
  const std::string cmake = test::project_file("CMakeLists.txt");
  const std::string key = "project(ulp VERSION ";
  const std::size_t at = cmake.find(key);
  ASSERT_NE(at, std::string::npos) << "no project version in CMakeLists.txt";
  const std::string project_version = cmake.substr(at + key.size(), cmake.find(' ', at + key.size()) - at - key.size());
  test::TempDir dir;
  const auto run = plot(dir.path(), {"--version"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "ulp-plot " + project_version + "\n");
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(PlotProgram, BadInputEndsWithOneLineNamingTheFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* line;  // "name:line:" expected in the message
  };
  std::string damaged = golden("kind4_edges.rez");
  damaged.replace(damaged.find("1.0000001E+00"), 13, "1.00000O1E+00");  // the row on line 17
  const std::string example = golden("worked_example.rez");
  const std::string cut_row = example.substr(0, example.find("1.5000000E+00") + 5);  // line 14
  const Case cases[] = {
      {"not a results file", "#!/bin/sh\necho hello\n", "bad.rez:1: not a results file"},
      {"damaged row", damaged, "bad.rez:17: damaged row: the x field"},
      {"cut inside a row", cut_row, "bad.rez:14: damaged row"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    write_file(dir.path() / "bad.rez", c.text);
    const auto run = plot(dir.path(), {"bad.rez"});
    EXPECT_EQ(run.exit_status, 1) << c.what;
    EXPECT_EQ(run.err.rfind("ulp-plot: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"bad.rez"}) << c.what;
  }
  test::TempDir dir;
  const auto missing = plot(dir.path(), {"none.rez"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_NE(missing.err.find("none.rez: cannot open"), std::string::npos) << missing.err;
  EXPECT_EQ(plot(dir.path(), {}).exit_status, 1);
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// The PNG that rsvg-convert makes of a picture, as RGBA.
struct Image {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(unsigned x, unsigned y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

std::optional<Image> render(const fs::path& svg) {
  const fs::path png = fs::path(svg).replace_extension(".png");
  if (std::system(("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "'").c_str()) != 0) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Image out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

bool saturated(const unsigned char* px) {
  return std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]}) > 60;
}

// The rendered colour of "#rrggbb" lies within a few steps of every channel.
bool shows(const unsigned char* px, const std::string& colour) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(px[c] - std::stoi(colour.substr(1 + 2 * c, 2), nullptr, 16)) > 24) return false;
  return true;
}

// Ranges 2 and 3 repeat x of the ranges before them (x = 2 is in all three);
// range 4 ends before it starts and has no rows.
const char* overlapping_answers = "4\nr\n1 2 0.5\ny\n1 2 0.5\ny\n2 4 1\ny\n3 1 1\nn\n";

TEST(PlotRendered, EveryRangeStaysVisibleWhereALaterOneHasTheSameX) {
  test::TempDir dir;
  ASSERT_EQ(test::run_program(overlapping_answers, {.directory = dir.path()}).exit_status, 0);
  ASSERT_EQ(plot(dir.path(), {"r-4.rez"}).exit_status, 0);
  const fs::path svg = dir.path() / "r-4.svg";
  EXPECT_TRUE(well_formed(svg));
  const Picture p = read_picture(svg);
  ASSERT_EQ(p.points.size(), 9u);
  // Over an earlier range's mark a point is an outline, one size larger per range beneath it.
  EXPECT_EQ(count_matching(p, {{"s1", "over"}, 0.0, -23.0}), 1);
  EXPECT_EQ(count_matching(p, {{"s2", "over"}, 1.0, -22.0}), 1);
  EXPECT_EQ(count_matching(p, {{"s2", "st"}, std::log2(3.0), -22.0}), 1);
  for (const Point& pt : p.points) {
    const int beneath = pt.has("s0") ? 0 : pt.has("s1") ? 1 : std::abs(pt.x - p.px(1.0)) < 0.6 ? 2 : 0;
    EXPECT_EQ(pt.has("over"), beneath > 0) << pt.cls << " at " << pt.x;
    EXPECT_EQ(pt.shape, beneath > 0 ? "#st-o" + std::to_string(beneath) : "#st") << pt.cls << " at " << pt.x;
  }
  EXPECT_NE(p.text.find("a later range on the same x"), std::string::npos);
  // Rendered, each point's colour is seen around its place.
  const auto image = render(svg);
  ASSERT_TRUE(image);
  for (const Point& pt : p.points) {
    int seen = 0;
    for (long y = std::lround(pt.y) - 9; y <= std::lround(pt.y) + 9; ++y)
      for (long x = std::lround(pt.x) - 9; x <= std::lround(pt.x) + 9; ++x)
        seen += shows(image->at(static_cast<unsigned>(x), static_cast<unsigned>(y)), pt.colour);
    EXPECT_GE(seen, 8) << pt.cls << " at " << pt.x << "," << pt.y;
  }
}

TEST(PlotProgram, ARangeWithoutRowsIsListedInTheLegend) {
  test::TempDir dir;
  ASSERT_EQ(test::run_program(overlapping_answers, {.directory = dir.path()}).exit_status, 0);
  ASSERT_EQ(plot(dir.path(), {"r-4.rez"}).exit_status, 0);
  const std::string text = dir.read("r-4.svg");
  EXPECT_NE(text.find("9 rows in 4 ranges, 9 drawn."), std::string::npos);
  EXPECT_NE(text.find(">range 4: no rows<"), std::string::npos);
  EXPECT_NE(text.find(">range 3: 3 rows<"), std::string::npos);
}

TEST(PlotRendered, OnePicturePerKindIsDrawnWithItsPointsInsideThePlot) {
  test::TempDir dir;
  write_file(dir.path() / "t-4.rez", golden("worked_example.rez"));
  write_file(dir.path() / "e8-8.rez", golden("kind8_edges.rez"));
  ASSERT_EQ(test::run_program(kind16_answers, {.directory = dir.path()}).exit_status, 0);
  for (const char* name : {"t-4.rez", "e8-8.rez", "q-16.rez"}) {
    ASSERT_EQ(plot(dir.path(), {name}).exit_status, 0) << name;
    const fs::path svg = dir.path() / fs::path(name).replace_extension(".svg");
    const Picture p = read_picture(svg);
    const auto image = render(svg);
    ASSERT_TRUE(image) << "rsvg-convert could not render " << svg;
    ASSERT_EQ(image->width, 800u);
    ASSERT_EQ(image->height, 500u);
    // Not blank: a fair share of the pixels is ink.
    std::size_t ink = 0;
    for (std::size_t i = 0; i < image->rgba.size(); i += 4) ink += image->rgba[i] < 200 || image->rgba[i + 1] < 200;
    EXPECT_GT(ink, 2000u) << name;
    // Every filled point shows its series colour where the SVG puts it.
    ASSERT_FALSE(p.points.empty());
    for (const Point& pt : p.points) {
      if (pt.has("neg")) continue;
      const unsigned char* px = image->at(static_cast<unsigned>(std::lround(pt.x)), static_cast<unsigned>(std::lround(pt.y)));
      EXPECT_TRUE(saturated(px)) << name << ": " << pt.cls << " at " << pt.x << "," << pt.y;
    }
    // No colour (series or edge) left of the legend lies outside the plot and its bands.
    Rect frame = p.area;
    for (const auto& [n, band] : p.bands) {
      const double x0 = std::min(frame.x, band.x), y0 = std::min(frame.y, band.y);
      frame = {x0, y0, std::max(frame.x + frame.w, band.x + band.w) - x0, std::max(frame.y + frame.h, band.y + band.h) - y0};
    }
    std::size_t outside = 0, inside = 0;
    for (unsigned y = 0; y < image->height; ++y)
      for (unsigned x = 0; x < 600; ++x)
        if (saturated(image->at(x, y))) (frame.holds(x, y) ? inside : outside) += 1;
    EXPECT_GT(inside, 10u) << name;
    EXPECT_EQ(outside, 0u) << name;
  }
}

}  // namespace
