// ulp-plot on long tables: a results file of kind 4 with up to two million
// rows spread over forty binades, read and thinned in process (rows per
// second), and the whole program run on it in a process of its own, whose
// peak memory must stay flat from a quarter of a million rows to two million.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/process.h"
#include "support/results_table.h"
#include "support/temp_dir.h"

#include "plot/plot_data.h"
#include "plot/results_file.h"
#include "tabulation/kinds.h"
#include "tabulation/ulp48160.h"

namespace {

namespace fs = std::filesystem;

// A kind-4 results file of `rows` rows, x from 2^-20 to 2^20, written as the
// program writes its tables (support/results_table.h), in a directory that
// goes when the benchmarks end.
std::string write_table(long long rows) {
  static const test::TempDir dir("ulp-plot-bench-");
  static std::map<long long, std::string> made;
  if (auto it = made.find(rows); it != made.end()) return it->second;
  const std::string path = (dir.path() / ("t-" + std::to_string(rows) + "-4.rez")).string();
  std::vector<float> xs;
  xs.reserve(static_cast<std::size_t>(rows));
  for (long long i = 0; i < rows; ++i)
    xs.push_back(std::exp2f(-20.0f + 40.0f * static_cast<float>(i) / static_cast<float>(rows)));
  test::write_results_table<float>(path, KIND_DESCRIPTION<float>::LAYOUT, xs, ULP4);
  made[rows] = path;
  return path;
}

void BM_ReadAndThin(benchmark::State& state) {
  const std::string path = write_table(state.range(0));
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    plot::PlotData data;
    const auto summary = plot::read_results(in, data);
    benchmark::DoNotOptimize(summary.rows);
    state.counters["cells"] = static_cast<double>(data.cells().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(fs::file_size(path)));
}
BENCHMARK(BM_ReadAndThin)->Arg(250'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole program in a process of its own: its peak resident memory.
void BM_ProgramPeakMemory(benchmark::State& state) {
  const std::string path = write_table(state.range(0));
  const std::string out = path + ".svg";
  long peak_kib = 0;
  for (auto _ : state) {
    const test::Ended ended = test::wait_process(test::start_process({ULP_PLOT_PROGRAM, path, "-o", out}));
    if (test::exit_status(ended.status) != 0) state.SkipWithError("ulp-plot failed");
    peak_kib = ended.peak_kib;
  }
  state.counters["peak_KiB"] = static_cast<double>(peak_kib);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProgramPeakMemory)->Arg(250'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
