// The digit layer on its own: the fast conversion against the exact
// reference, the reference against the library on a few named values, and the
// generated power-of-ten tables against exact powers.
#include "decimal/decimal_digits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "decimal/pow10_tables.h"
#include "scripts/pow10_exact.h"

namespace {

using decimal::uint128;

struct Digits {
  std::string digits;
  int exponent;
  bool operator==(const Digits&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Digits& d) { return os << d.digits << "e" << d.exponent; }

Digits fast(uint128 m, int x, int n) {
  std::string s(n, '?');
  const int e = decimal::decimal_digits(m, x, n, s.data());
  return {s, e};
}
Digits reference(uint128 m, int x, int n) {
  std::string s(n, '?');
  const int e = decimal::reference_decimal_digits(m, x, n, s.data());
  return {s, e};
}

TEST(DecimalDigits, ReferenceOnNamedValues) {
  struct Case {
    uint128 m;
    int x, n;
    Digits expected;
  };
  const Case cases[] = {
      {1, 0, 1, {"1", 0}},
      {1, 0, 5, {"10000", 0}},
      {5, -1, 1, {"2", 0}},                  // 2.5: tie, even digit kept
      {7, -1, 1, {"4", 0}},                  // 3.5: tie, rounded up to even
      {15, -2, 2, {"38", 0}},                // 3.75: tie
      {1999, 0, 3, {"200", 3}},
      {9999, 0, 3, {"100", 4}},              // carry into a new digit
      {99949, 0, 3, {"999", 4}},
      {1, -1074, 17, {"49406564584124654", -324}},
      {1, 1023, 17, {"89884656743115795", 307}},
      {(uint128{1} << 113) - 1, 16383 - 112, 36, {"118973149535723176508575932662800702", 4932}},
      {1, -16494, 35, {"64751751194380251109244389582276466", -4966}},
      {3, -2, 40, {"7500000000000000000000000000000000000000", -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reference(c.m, c.x, c.n), c.expected) << static_cast<unsigned long long>(c.m) << " * 2^" << c.x;
    EXPECT_EQ(fast(c.m, c.x, c.n), c.expected) << static_cast<unsigned long long>(c.m) << " * 2^" << c.x;
  }
}

// Every digit count from 1 to 45 (the 128-bit and 192-bit paths and the
// fallback beyond them), over the exponents of every kind; half of the
// significands are round numbers times a small odd factor, near ties.
TEST(DecimalDigits, FastAgreesWithReference) {
  std::mt19937_64 rng(7);
  // (The reference needs about a millisecond for the widest exponents.)
  for (int i = 0; i < 3000; ++i) {
    const int bits = 1 + static_cast<int>(rng() % 113);
    uint128 m = (uint128{rng()} << 64 | rng()) & ((uint128{1} << bits) - 1);
    if (i % 2 == 1) m = (m >> (bits / 2)) * 5;
    if (m == 0) m = 1;
    const int x = static_cast<int>(rng() % (16383 + 16494 - 112)) - 16494;
    const int n = 1 + static_cast<int>(rng() % 45);
    ASSERT_EQ(fast(m, x, n), reference(m, x, n)) << "m bits " << bits << " x " << x << " n " << n;
  }
  // Small exponents, where exact ties are common.
  for (int i = 0; i < 20000; ++i) {
    const uint128 m = 1 + rng() % 100000;
    const int x = static_cast<int>(rng() % 40) - 20;
    const int n = 1 + static_cast<int>(rng() % 12);
    ASSERT_EQ(fast(m, x, n), reference(m, x, n)) << static_cast<unsigned long long>(m) << " * 2^" << x << " n " << n;
  }
}

// The division-free writing of 8 digits, for every value it can be given,
// against a decimal counter stepped alongside.
TEST(DecimalDigits, EightDigitsOfEveryValueBelow10To8) {
  char expected[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  char got[8];
  std::uint32_t wrong = 0;
  for (std::uint32_t v = 0; v < 100'000'000; ++v) {
    decimal::write_eight_digits(v, got);
    if (std::memcmp(got, expected, 8) != 0 && wrong++ < 5) {
      ADD_FAILURE() << v << ": " << std::string(got, 8);
    }
    for (int i = 7; i >= 0 && ++expected[i] > '9'; --i) expected[i] = '0';
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(DecimalDigits, FloorLog10Pow2) {
  for (int x = -20000; x <= 20000; ++x) {
    const long double exact = x * 0.301029995663981195213738894724493027L;
    const long double f = std::floor(exact);
    ASSERT_EQ(decimal::floor_log10_pow2(x), static_cast<int>(f)) << x;
    if (x != 0) {
      ASSERT_GT(exact - f, 1e-9L) << "too close to an integer to trust: " << x;
    }
  }
}

TEST(Pow10Tables, MatchExactPowers) {
  for (int q = decimal::kPow10DirectMin; q <= decimal::kPow10DirectMax; ++q) {
    const auto exact = reference::truncated_pow10(q, 128);
    const decimal::Pow10x128& t = decimal::kPow10Direct[q - decimal::kPow10DirectMin];
    ASSERT_EQ(t.hi, exact.words[1]) << q;
    ASSERT_EQ(t.lo, exact.words[0]) << q;
    ASSERT_EQ(t.exponent, exact.exponent) << q;
  }
  for (int j = decimal::kPow10CoarseMin; j <= decimal::kPow10CoarseMax; ++j) {
    const auto exact = reference::truncated_pow10(j * decimal::kPow10CoarseStep, 192);
    const decimal::Pow10x192& t = decimal::kPow10Coarse[j - decimal::kPow10CoarseMin];
    ASSERT_EQ(t.w2, exact.words[2]) << j;
    ASSERT_EQ(t.w1, exact.words[1]) << j;
    ASSERT_EQ(t.w0, exact.words[0]) << j;
    ASSERT_EQ(t.exponent, exact.exponent) << j;
  }
}

}  // namespace
