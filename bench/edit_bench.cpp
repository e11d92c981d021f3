// Editing one E or D field, ours against the library routines that produce the
// same digits, in the same run; the ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <quadmath.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "format/edit.h"

namespace {

using quad::Binary128;

constexpr std::size_t kValues = 1024;  // cycled through, so that branches do not learn one value

// Builds a generator's values once, on first use, and hands out the same vector from then on; the
// cache is keyed by the generator's address, with one map per element type, and std::map never
// moves its elements, so references returned earlier stay valid while later generators are added.
template <class T>
const std::vector<T>& values_of(std::vector<T> (*make)()) {
  static std::map<void*, std::vector<T>> cache;
  auto& v = cache[reinterpret_cast<void*>(make)];
  if (v.empty()) v = make();
  return v;
}

// Random bit patterns: every exponent of the kind equally likely.
std::vector<float> floats() {
  std::mt19937_64 rng(1);
  std::vector<float> v;
  while (v.size() < kValues) {
    // Clearing bit 31 (the sign) leaves only positive values; the low 32 bits of rng() supply the
    // rest of the pattern.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x7fffffffu);
    // f == f drops NaN, and f != f * 2 drops zero and infinity (0 * 2 == 0, inf * 2 == inf);
    // subnormals and the largest finite values pass.
    if (f == f && f != f * 2) v.push_back(f);
  }
  return v;
}
std::vector<double> doubles() {
  std::mt19937_64 rng(2);
  std::vector<double> v;
  while (v.size() < kValues) {
    // The same pattern and filter as floats(), over 63 bits with a seed of its own.
    const double d = std::bit_cast<double>(rng() & 0x7fffffffffffffffu);
    if (d == d && d != d * 2) v.push_back(d);
  }
  return v;
}
// Positive binary128 values with decimal exponents from `low` to `low` + 9.
std::vector<__float128> quads_between(int low) {
  // The seed depends on low, so each range draws its own sequence.
  std::mt19937_64 rng(3 + low);
  std::vector<__float128> v;
  const __float128 base = powq(10, low);
  while (v.size() < kValues) {
    // scalbnq(rng(), -64) lies in [0, 1), so the mantissa lies in [1, 10); a draw of 2^63 gives 1
    // + 0.5 * 9 = 5.5.
    const __float128 mantissa = 1 + scalbnq(static_cast<__float128>(rng()), -64) * 9;
    // A further factor 10^k, with k from 0 to 9, spreads the values over ten decimal exponents;
    // with low = -5 and k = 3, 5.5 becomes 5.5e-2.
    v.push_back(mantissa * base * powq(10, static_cast<int>(rng() % 10)));
  }
  return v;
}
// Decimal exponents -5 to 4, 985 to 994, -995 to -986 and 1995 to 2004.
std::vector<__float128> quads_near_1() { return quads_between(-5); }
std::vector<__float128> quads_near_1e990() { return quads_between(985); }
std::vector<__float128> quads_near_1e_990() { return quads_between(-995); }
std::vector<__float128> quads_beyond_1e999() { return quads_between(1995); }
std::vector<__float128> quads_too_wide() {
  // The near_1 values, negated.
  std::vector<__float128> v = quads_between(-5);
  for (auto& x : v) x = -x;
  return v;
}

const format::RealEditing kE14_7{7, 1, 'E'};
const format::RealEditing kE23_16{16, 1, 'E'};
const format::RealEditing kD40_34{34, 1, 'D'};

void Binary32_E14_7_ours(benchmark::State& state) {
  const auto& v = values_of(floats);
  // Each buffer is as wide as the first number in its benchmark's name: 14 here, 23 and 40 below.
  char field[14];
  std::size_t i = 0;
  for (auto _ : state) {
    format::edit_e(field, kE14_7, v[i++ % kValues]);
    benchmark::DoNotOptimize(field);
  }
}
void Binary32_E14_7_to_chars(benchmark::State& state) {
  const auto& v = values_of(floats);
  char text[32];
  std::size_t i = 0;
  for (auto _ : state) {
    // Scientific with precision 7 gives one digit before the point and seven after, as %.7e does
    // below.
    benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v[i++ % kValues], std::chars_format::scientific, 7));
    benchmark::DoNotOptimize(text);
  }
}
void Binary32_E14_7_snprintf(benchmark::State& state) {
  const auto& v = values_of(floats);
  char text[32];
  std::size_t i = 0;
  for (auto _ : state) {
    // Converting float to double is exact, so printf sees the same value.
    std::snprintf(text, sizeof text, "%.7e", static_cast<double>(v[i++ % kValues]));
    benchmark::DoNotOptimize(text);
  }
}

void Binary64_E23_16_ours(benchmark::State& state) {
  const auto& v = values_of(doubles);
  char field[23];
  std::size_t i = 0;
  for (auto _ : state) {
    format::edit_e(field, kE23_16, v[i++ % kValues]);
    benchmark::DoNotOptimize(field);
  }
}
void Binary64_E23_16_to_chars(benchmark::State& state) {
  const auto& v = values_of(doubles);
  char text[40];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v[i++ % kValues], std::chars_format::scientific, 16));
    benchmark::DoNotOptimize(text);
  }
}
void Binary64_E23_16_snprintf(benchmark::State& state) {
  const auto& v = values_of(doubles);
  char text[40];
  std::size_t i = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%.16e", v[i++ % kValues]);
    benchmark::DoNotOptimize(text);
  }
}

void binary128_ours(benchmark::State& state, std::vector<__float128> (*make)()) {
  const auto& v = values_of(make);
  char field[40];
  std::size_t i = 0;
  for (auto _ : state) {
    // bit_cast reinterprets the __float128 bits as a Binary128 of the same size, with no
    // conversion.
    format::edit_e(field, kD40_34, std::bit_cast<Binary128>(v[i++ % kValues]));
    benchmark::DoNotOptimize(field);
  }
}
void binary128_quadmath(benchmark::State& state, std::vector<__float128> (*make)()) {
  const auto& v = values_of(make);
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    // The Q modifier makes quadmath_snprintf read a __float128; 34 digits follow the point.
    quadmath_snprintf(text, sizeof text, "%.34Qe", v[i++ % kValues]);
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(Binary32_E14_7_ours);
BENCHMARK(Binary32_E14_7_to_chars);
BENCHMARK(Binary32_E14_7_snprintf);
BENCHMARK(Binary64_E23_16_ours);
BENCHMARK(Binary64_E23_16_to_chars);
BENCHMARK(Binary64_E23_16_snprintf);
BENCHMARK_CAPTURE(binary128_ours, D40_34_near_1, quads_near_1);
BENCHMARK_CAPTURE(binary128_quadmath, D40_34_near_1, quads_near_1);
BENCHMARK_CAPTURE(binary128_ours, D40_34_near_1e990, quads_near_1e990);
BENCHMARK_CAPTURE(binary128_quadmath, D40_34_near_1e990, quads_near_1e990);
BENCHMARK_CAPTURE(binary128_ours, D40_34_near_1e_990, quads_near_1e_990);
BENCHMARK_CAPTURE(binary128_quadmath, D40_34_near_1e_990, quads_near_1e_990);
// Fields that cannot show their value: a negative binary128 in D40.34.
BENCHMARK_CAPTURE(binary128_ours, D40_34_asterisks_negative, quads_too_wide);
// And values with a decimal exponent beyond 999.
BENCHMARK_CAPTURE(binary128_ours, D40_34_asterisks_beyond_1e999, quads_beyond_1e999);

// Collects the time per field of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps one time per benchmark name: each iteration run, or with repetitions only the median,
  // renamed so that "Binary32_E14_7_ours_median" is stored as "Binary32_E14_7_ours"; once a median
  // has been seen, later single runs are skipped so that they cannot overwrite it.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // One run, or the median of repetitions.
      std::string name = r.benchmark_name();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name != "median") continue;
        name.erase(name.size() - std::string("_median").size());
        medians_ = true;
      } else if (medians_) {
        continue;
      }
      // Real time per iteration, in the run's time unit.
      times_[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints ours / theirs, and nothing when either name was not run, as when a filter left it out.
  void ratio(const std::string& ours, const std::string& theirs) const {
    const auto a = times_.find(ours);
    const auto b = times_.find(theirs);
    if (a == times_.end() || b == times_.end()) return;
    std::printf("%-45s / %-45s = %5.2f  (%.1f ns / %.1f ns)\n", ours.c_str(), theirs.c_str(),
                a->second / b->second, a->second, b->second);
  }

 private:
  std::map<std::string, double> times_;
  bool medians_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTime per field, ours over theirs (below 1: ours is faster):\n");
  reporter.ratio("Binary32_E14_7_ours", "Binary32_E14_7_to_chars");
  reporter.ratio("Binary32_E14_7_ours", "Binary32_E14_7_snprintf");
  reporter.ratio("Binary64_E23_16_ours", "Binary64_E23_16_to_chars");
  reporter.ratio("Binary64_E23_16_ours", "Binary64_E23_16_snprintf");
  // Built to match the names BENCHMARK_CAPTURE gives: the function, a slash, and the capture name.
  for (const char* range : {"near_1", "near_1e990", "near_1e_990"}) {
    reporter.ratio(std::string("binary128_ours/D40_34_") + range, std::string("binary128_quadmath/D40_34_") + range);
  }
  // The asterisk cases have no library counterpart, so each is set against our own near_1 field.
  reporter.ratio("binary128_ours/D40_34_asterisks_negative", "binary128_ours/D40_34_near_1");
  reporter.ratio("binary128_ours/D40_34_asterisks_beyond_1e999", "binary128_ours/D40_34_near_1");
  benchmark::Shutdown();
}
