// Binary128 add, sub, mul and div: ours against the compiler's binary128
// (libgcc's software routines) on the same operands in the same run. A
// summary line per operation gives the ratio of the times, ours / theirs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quad/binary128.h"

namespace {

using quad::Binary128;
using uint128 = unsigned __int128;

constexpr std::size_t kPairs = 4096;  // a power of two

struct Pair {
  Binary128 a, b;
  __float128 x, y;
};

// Normal operands with random fractions and exponents around 1, the values a
// tabulation meets; their sums and differences mix both signs.
const std::vector<Pair>& operands() {
  static const std::vector<Pair> pairs = [] {
    std::mt19937_64 bits(42);
    auto value = [&bits] {
      const uint128 fraction = (uint128{bits()} << 64 | bits()) & ((uint128{1} << 112) - 1);
      const uint128 field = 16383 - 40 + bits() % 81;
      const uint128 sign = bits() & 1;
      const uint128 b = sign << 127 | field << 112 | fraction;
      return Binary128{static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
    };
    std::vector<Pair> v(kPairs);
    for (Pair& p : v) {
      p.a = value();
      p.b = value();
      std::memcpy(&p.x, &p.a, sizeof p.x);
      std::memcpy(&p.y, &p.b, sizeof p.y);
    }
    return v;
  }();
  return pairs;
}

template <Binary128 (*op)(const Binary128&, const Binary128&)>
void ours(benchmark::State& state) {
  const std::vector<Pair>& pairs = operands();
  std::size_t i = 0;
  for (auto _ : state) {
    Binary128 r = op(pairs[i].a, pairs[i].b);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kPairs - 1);
  }
}

template <class Op>
void theirs(benchmark::State& state, Op op) {
  const std::vector<Pair>& pairs = operands();
  std::size_t i = 0;
  for (auto _ : state) {
    __float128 r = op(pairs[i].x, pairs[i].y);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (kPairs - 1);
  }
}

BENCHMARK(ours<quad::add>)->Name("add/ours");
BENCHMARK_CAPTURE(theirs, add, [](__float128 x, __float128 y) { return x + y; })->Name("add/theirs");
BENCHMARK(ours<quad::sub>)->Name("sub/ours");
BENCHMARK_CAPTURE(theirs, sub, [](__float128 x, __float128 y) { return x - y; })->Name("sub/theirs");
BENCHMARK(ours<quad::mul>)->Name("mul/ours");
BENCHMARK_CAPTURE(theirs, mul, [](__float128 x, __float128 y) { return x * y; })->Name("mul/theirs");
BENCHMARK(ours<quad::div>)->Name("div/ours");
BENCHMARK_CAPTURE(theirs, div, [](__float128 x, __float128 y) { return x / y; })->Name("div/theirs");

// The console report, followed by one line per operation with the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* op : {"add", "sub", "mul", "div"}) {
      const auto ours = times_.find(std::string(op) + "/ours");
      const auto theirs = times_.find(std::string(op) + "/theirs");
      if (ours == times_.end() || theirs == times_.end()) continue;
      std::printf("%s: ours / theirs = %.2f  (%.1f ns against %.1f ns)\n", op,
                  ours->second / theirs->second, ours->second, theirs->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
