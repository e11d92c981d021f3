// Decimal to real conversion against the C library's strtof/strtod and
// libquadmath's strtoflt128, on the same random inputs over each kind's
// range; and the exact tier alone, which the quick tier spares.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <quadmath.h>
}

#include "decimal/decimal_to_binary.h"
#include "decimal/real_rounding.h"

namespace {

// `digits` significant digits at decimal exponents over [low, high].
std::vector<std::string> inputs(int digits, int low, int high) {
  // A fixed seed, so each call returns the same 4096 strings, and the two benchmarks of a pair,
  // built from the same arguments, read identical inputs.
  std::mt19937_64 rng(7);
  std::vector<std::string> out;
  for (int i = 0; i < 4096; ++i) {
    // The leading digit is 1 to 9, never 0, so the text has exactly `digits` significant digits; 9
    // digits give a form like "d.dddddddde-12".
    std::string s(1, static_cast<char>('1' + rng() % 9));
    s += '.';
    for (int k = 1; k < digits; ++k) s += static_cast<char>('0' + rng() % 10);
    // The exponent is uniform over the high - low + 1 values; for binary32's -45 to 38 that is
    // rng() % 84, plus -45.
    s += "e" + std::to_string(low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1)));
    out.push_back(s);
  }
  return out;
}

template <class Real>
void BM_Ours(benchmark::State& state, int digits, int low, int high) {
  const auto texts = inputs(digits, low, high);
  std::size_t i = 0;
  for (auto _ : state) {
    Real v{};
    // i++ % size cycles through the 4096 texts; both the result and v are kept alive so that the
    // conversion is not dropped.
    benchmark::DoNotOptimize(decimal::decimal_to_real(texts[i++ % texts.size()], v));
    benchmark::DoNotOptimize(v);
  }
}

void BM_Strtof(benchmark::State& state, int digits, int low, int high) {
  const auto texts = inputs(digits, low, high);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::strtof(texts[i++ % texts.size()].c_str(), nullptr));
}

void BM_Strtod(benchmark::State& state, int digits, int low, int high) {
  const auto texts = inputs(digits, low, high);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::strtod(texts[i++ % texts.size()].c_str(), nullptr));
}

void BM_Strtoflt128(benchmark::State& state, int digits, int low, int high) {
  const auto texts = inputs(digits, low, high);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(strtoflt128(texts[i++ % texts.size()].c_str(), nullptr));
}

// Plain-named wrappers over BM_Ours, one per kind; BENCHMARK_CAPTURE names a benchmark after the
// function it is given.
void BM_OursBinary32(benchmark::State& s, int d, int lo, int hi) { BM_Ours<float>(s, d, lo, hi); }
void BM_OursBinary64(benchmark::State& s, int d, int lo, int hi) { BM_Ours<double>(s, d, lo, hi); }
void BM_OursBinary128(benchmark::State& s, int d, int lo, int hi) {
  BM_Ours<quad::Binary128>(s, d, lo, hi);
}

// The exact tier alone, on 34 digits at the given decimal exponent.
void BM_ExactTierBinary128(benchmark::State& state) {
  // Each element holds the number 7, not the character '7'.
  std::vector<std::uint8_t> digits(34, 7);
  // The exponent comes from the Arg values below: 0, 300, -4900 and 4900.
  const int exponent = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(decimal::round_exactly<quad::Binary128>(digits.data(), 34, exponent));
  }
}

// Ours and the library's routine take the same digit count and exponent range, so with the same
// seed they convert the same texts.
BENCHMARK_CAPTURE(BM_OursBinary32, binary32_9_digits, 9, -45, 38);
BENCHMARK_CAPTURE(BM_Strtof, binary32_9_digits, 9, -45, 38);
BENCHMARK_CAPTURE(BM_OursBinary64, binary64_17_digits, 17, -323, 308);
BENCHMARK_CAPTURE(BM_Strtod, binary64_17_digits, 17, -323, 308);
BENCHMARK_CAPTURE(BM_OursBinary64, binary64_27_digits, 27, -323, 308);
BENCHMARK_CAPTURE(BM_Strtod, binary64_27_digits, 27, -323, 308);
BENCHMARK_CAPTURE(BM_OursBinary128, binary128_36_digits, 36, -4965, 4932);
BENCHMARK_CAPTURE(BM_Strtoflt128, binary128_36_digits, 36, -4965, 4932);
BENCHMARK_CAPTURE(BM_OursBinary128, binary128_near_1, 36, -10, 10);
BENCHMARK_CAPTURE(BM_Strtoflt128, binary128_near_1, 36, -10, 10);
BENCHMARK(BM_ExactTierBinary128)->Arg(0)->Arg(300)->Arg(-4900)->Arg(4900);

}  // namespace

BENCHMARK_MAIN();
