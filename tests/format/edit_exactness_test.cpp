// E and D editing against the C library (binary32, binary64) and libquadmath
// (binary128) on the digits and the exponent: random bit patterns over the
// whole exponent range, the extremes and their neighbours, and exact decimal
// ties edited with just the number of digits that makes them ties.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/edit.h"
#include "quad/real_format.h"
#include "support/real_oracle.h"

namespace {

using quad::Binary128;
using quad::uint128;

// "[-]digits exponent" from either an E/D field or a "%.*e" text.
std::string canonical(const char* text) {
  std::string out;
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '-') out += *p++;
  for (; *p >= '0' && *p <= '9'; ++p) out += *p;
  if (*p == '.') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) out += *p;
  if (*p == 'E' || *p == 'D' || *p == 'e') ++p;
  out += ' ';
  out += std::to_string(std::atoi(p));
  return out;
}

template <class Real>
std::string ours(const Real& v, int d) {
  char field[160];
  const int w = d + 10;
  format::edit_e(std::span<char>(field, w), format::RealEditing{d, 1, 'E'}, v);
  field[w] = '\0';
  return canonical(field);
}

template <class Real>
std::string oracle(const Real& v, int d) {
  return canonical(test::oracle_e_text(v, d).c_str());
}

// Significant digits of the exact value (at most `limit`), from a long oracle text.
template <class Real>
int exact_digit_count(const Real& v) {
  std::string s = oracle(v, 150);
  s = s.substr(0, s.find(' '));
  if (s[0] == '-') s.erase(0, 1);
  const std::size_t last = s.find_last_not_of('0');
  return static_cast<int>(last) + 1;
}

// significand * 2^exponent, exact (the caller keeps it in the normal range).
template <class Real>
Real make(uint128 significand, int exponent) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  while ((significand >> L::fraction_bits) == 0) {
    significand <<= 1;
    --exponent;
  }
  const auto biased = static_cast<typename F::Bits>(exponent + L::fraction_bits + F::exponent_bias);
  return F::from_bits(biased << L::fraction_bits | (significand & L::fraction_mask));
}

int bit_width(uint128 v) { return v == 0 ? 0 : 128 - (v >> 64 ? __builtin_clzll(static_cast<std::uint64_t>(v >> 64)) : 64 + __builtin_clzll(static_cast<std::uint64_t>(v))); }

template <class Real>
struct Checker {
  int compared = 0;
  int mismatches = 0;
  void check(const Real& v, int d) {
    ++compared;
    const std::string a = ours(v, d);
    const std::string b = oracle(v, d);
    if (a != b && ++mismatches <= 10) {
      ADD_FAILURE() << "d = " << d << ": ours " << a << ", oracle " << b << ", value " << oracle(v, 40);
    }
  }
};

template <class Real>
int run(int d, int random_count, unsigned seed) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  using Bits = typename F::Bits;
  Checker<Real> c;
  std::mt19937_64 rng(seed);
  auto random_bits = [&] {
    const uint128 b = uint128{rng()} << 64 | rng();
    return static_cast<Bits>(b);
  };

  // Random bit patterns: every exponent equally likely, subnormals included.
  for (int i = 0; i < random_count;) {
    const Bits b = random_bits();
    if ((b & L::exponent_mask) == L::exponent_mask || (b & ~L::sign_mask) == 0) continue;
    c.check(F::from_bits(b), d);
    ++i;
  }

  // The extremes and their neighbours: smallest subnormals, the subnormal and
  // normal boundary, the largest finite values.
  const Bits smallest_normal = Bits{1} << L::fraction_bits;
  const Bits largest = L::exponent_mask - 1;
  for (Bits i = 0; i < 2000; ++i) {
    for (Bits b : {Bits{1} + i, smallest_normal - 1000 + i, largest - i}) {
      c.check(F::from_bits(b), d);
      c.check(F::from_bits(b | L::sign_mask), d);
    }
  }

  // Exact decimal ties: an odd X times 2^-k has X * 5^k as its digits, the
  // last one a 5; with one digit fewer the value is a tie.
  std::uniform_int_distribution<int> bits_of(1, F::precision);
  std::uniform_int_distribution<int> shift(1, 3 * F::precision);
  for (int i = 0; i < random_count / 8; ++i) {
    const int width = bits_of(rng);
    const uint128 x = (random_bits() & ((uint128{1} << width) - 1)) | 1 | uint128{1} << (width - 1);
    const Real v = make<Real>(x, -shift(rng));
    const int digits = exact_digit_count(v);
    if (digits >= 2 && digits <= 120) c.check(v, digits - 2);
  }
  // And ties among integers: y = 10t + 5 times 10^j = y * 5^j * 2^j.
  for (int i = 0; i < random_count / 8; ++i) {
    const int width = bits_of(rng);
    const uint128 y = (random_bits() & ((uint128{1} << width) - 1) >> 4) * 10 + 5;
    if (bit_width(y) > F::precision) continue;
    uint128 m = y;
    int j = 0;
    for (const int most = static_cast<int>(rng() % 40); j < most && bit_width(m * 5) <= F::precision; ++j) m *= 5;
    const Real v = make<Real>(m, j);
    const int digits = exact_digit_count(v);
    if (digits >= 2) c.check(v, digits - 2);
  }
  EXPECT_EQ(c.mismatches, 0);
  return c.compared;
}

constexpr int kRandomValues = 1000000;

TEST(EditExactness, Binary32E14_7) {
  const int compared = run<float>(7, kRandomValues, 1);
  RecordProperty("compared", compared);
  std::printf("binary32: %d values compared\n", compared);
}

TEST(EditExactness, Binary64E23_16) {
  const int compared = run<double>(16, kRandomValues, 2);
  RecordProperty("compared", compared);
  std::printf("binary64: %d values compared\n", compared);
}

// The library's binary128 conversion is slow: two halves, which run side by side.
TEST(EditExactness, Binary128D40_34FirstHalf) {
  const int compared = run<Binary128>(34, kRandomValues / 2, 3);
  RecordProperty("compared", compared);
  std::printf("binary128: %d values compared\n", compared);
}

TEST(EditExactness, Binary128D40_34SecondHalf) {
  const int compared = run<Binary128>(34, kRandomValues / 2, 4);
  RecordProperty("compared", compared);
  std::printf("binary128: %d values compared\n", compared);
}

// Every digit count from 1 to 61: past 19 digits binary32 and binary64 take
// the 192-bit path, past 38 the exact reference.
template <class Real>
int run_any_digit_count(int count, unsigned seed) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  Checker<Real> c;
  std::mt19937_64 rng(seed);
  while (c.compared < count) {
    const auto b = static_cast<typename F::Bits>(uint128{rng()} << 64 | rng());
    if ((b & L::exponent_mask) == L::exponent_mask || (b & ~L::sign_mask) == 0) continue;
    c.check(F::from_bits(b), static_cast<int>(rng() % 61));
  }
  EXPECT_EQ(c.mismatches, 0);
  return c.compared;
}

TEST(EditExactness, AnyDigitCount) {
  // (Beyond 38 digits a wide binary128 exponent costs the reference about a millisecond.)
  const int compared = run_any_digit_count<float>(30000, 5) + run_any_digit_count<double>(30000, 6) +
                       run_any_digit_count<Binary128>(5000, 7);
  RecordProperty("compared", compared);
}

}  // namespace
