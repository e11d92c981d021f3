// ulp-plot on long tables: a results file of kind 4 with up to two million
// rows spread over forty binades, read and thinned in process (rows per
// second), and the whole program run on it in a process of its own, whose
// peak memory must stay flat from a quarter of a million rows to two million.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "plot/plot_data.h"
#include "plot/results_file.h"

namespace {

namespace fs = std::filesystem;

// A kind-4 results file of `rows` rows, x from 2^-20 to 2^20, in the layout the program writes.
std::string write_table(long long rows) {
  static std::map<long long, std::string> made;
  if (auto it = made.find(rows); it != made.end()) return it->second;
  const std::string path = (fs::temp_directory_path() / ("ulp-plot-bench-" + std::to_string(rows) + "-4.rez")).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fputs(" Format: x =s*2^E*Semnificand\r\n \r\n ULP =2^(E+1-P)\r\n x1 =x +ULP(x)\r\n x2 =x +ULP(x)/2.\r\n", f);
  std::fputs(" \r\n   x              EXPONENT      ULP(x)\r\n", f);
  const std::string marker(45, '-');
  float previous = 0;
  for (long long i = 0; i < rows; ++i) {
    const float x = std::exp2f(-20.0f + 40.0f * static_cast<float>(i) / static_cast<float>(rows));
    int e = 0;
    std::frexp(x, &e);
    const float ulp = std::ldexp(1.0f, e - 24), x2 = x + ulp * 0.5f;
    if (ulp != previous) std::fprintf(f, "%s\r\n", marker.c_str());
    previous = ulp;
    std::fprintf(f, "\r\n%16.7E     %-10d%14.7E\r\n \r\n", static_cast<double>(x), e - 1, static_cast<double>(ulp));
    if (x2 > x) std::fprintf(f, "  x1 >x;  x2 >x!   x2 =%14.7E\r\n", static_cast<double>(x2));
    else std::fputs("  x1 >x ;  x2 =x\r\n", f);
  }
  std::fprintf(f, "%s\r\n", marker.c_str());
  std::fclose(f);
  made[rows] = path;
  return path;
}

struct Removal {
  ~Removal() {
    for (long long rows : {250'000LL, 1'000'000LL, 2'000'000LL}) {
      std::error_code ignored;
      fs::remove(fs::temp_directory_path() / ("ulp-plot-bench-" + std::to_string(rows) + "-4.rez"), ignored);
    }
  }
} removal;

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
    const pid_t pid = fork();
    if (pid == 0) {
      execl(ULP_PLOT_PROGRAM, "ulp-plot", path.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ulp-plot failed");
    peak_kib = usage.ru_maxrss;
  }
  state.counters["peak_KiB"] = static_cast<double>(peak_kib);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProgramPeakMemory)->Arg(250'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
