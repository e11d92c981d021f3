// ulp-plot FILE.rez [-o OUT.svg | -o -]: the picture of a results file;
// ulp-plot --version: the version of the package it came with.
// The SVG goes beside the results file (FILE.svg) unless -o names another
// file or "-" (standard output). It is written to a temporary file in the
// same directory and renamed, so a failed run leaves no partial picture.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "plot/plot_data.h"
#include "plot/results_file.h"
#include "plot/svg.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* usage = "usage: ulp-plot FILE.rez [-o OUT.svg | -o -]";
constexpr const char* version = "ulp-plot " ULP_VERSION;

int fail(const std::string& message) {
  std::cerr << "ulp-plot: " << message << '\n';
  return 1;
}

// The kind from a name like t-16.rez, for a file without any column header.
int kind_from_name(const std::string& name) {
  for (const char* k : {"-4.rez", "-8.rez", "-16.rez"}) {
    const std::string suffix = k;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return std::stoi(suffix.substr(1));
  }
  return 0;
}

int write_file(const fs::path& target, const std::string& svg) {
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device random;
  const fs::path temporary =
      directory / ("." + target.filename().string() + ".tmp" + std::to_string(random() % 1000000000u));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail(target.string() + ": cannot write: " + std::strerror(errno));
    out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
    out.close();
    if (!out) {
      const std::string reason = std::strerror(errno);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return fail(target.string() + ": cannot write: " + reason);
    }
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(target.string() + ": cannot write: " + error.message());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  bool have_output = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << usage << '\n';
      return 0;
    }
    if (arg == "--version") {
      std::cout << version << '\n';
      return 0;
    }
    if (arg == "-o") {
      if (i + 1 >= argc || have_output) return fail(usage);
      output = argv[++i];
      have_output = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg + " (" + usage + ")");
    } else if (input.empty()) {
      input = arg;
    } else {
      return fail(usage);
    }
  }
  if (input.empty()) return fail(usage);
  if (!have_output) output = fs::path(input).replace_extension(".svg").string();
  std::error_code error;
  if (output != "-" && fs::equivalent(output, input, error))
    return fail(input + ": the picture would replace the results file");
  if (fs::is_directory(input, error)) return fail(input + ": cannot open: is a directory");

  std::ifstream in(input, std::ios::binary);
  if (!in) return fail(input + ": cannot open: " + std::strerror(errno));
  plot::PlotData data;
  plot::ResultsSummary summary;
  try {
    summary = plot::read_results(in, data);
  } catch (const plot::ResultsError& e) {
    return fail(input + ":" + std::to_string(e.line()) + ": " + e.what());
  }
  const int kind = summary.kind != 0 ? summary.kind : kind_from_name(fs::path(input).filename().string());
  const std::string svg = plot::render_svg(data, summary, kind, fs::path(input).filename().string());
  if (output == "-") {
    std::cout.write(svg.data(), static_cast<std::streamsize>(svg.size()));
    std::cout.flush();
    return std::cout ? 0 : fail("standard output: write error");
  }
  return write_file(output, svg);
}
