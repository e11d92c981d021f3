// The arithmetic of the three kinds under one set of names, on the cases that
// the tables rely on, in each kind: ties to even, signed zeros, the smallest
// subnormal halved, NaN in every comparison, and the truncation of the row
// count at the ends of the 32-bit range.
#include "quad/arithmetic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

using quad::Binary128;

// Both operands of one kind: a binary32 operand is never widened to meet a
// binary64 one, which would round the result twice.
template <class A, class B>
concept Addable = requires(A a, B b) { quad::add(a, b); };
static_assert(Addable<float, float> && Addable<double, double> && Addable<Binary128, Binary128>);
static_assert(!Addable<float, double> && !Addable<double, float> && !Addable<float, Binary128>);

template <class Real>
using F = quad::RealFormat<Real>;

template <class Real>
auto bits(const Real& x) {
  return F<Real>::to_bits(x);
}

// A value exact in binary32 as a value of the kind (the oracle's binary128 is test-only).
template <class Real>
Real exactly(double d) {
  if constexpr (std::is_same_v<Real, Binary128>) {
    const __float128 q = d;
    Binary128 b;
    std::memcpy(&b, &q, sizeof b);
    return b;
  } else {
    return static_cast<Real>(d);
  }
}

// 2^e for e from the smallest subnormal's exponent up.
template <class Real>
Real pow2(int e) {
  using L = quad::RealLayout<Real>;
  using Bits = typename F<Real>::Bits;
  const int min_normal = 1 - F<Real>::exponent_bias;
  if (e >= min_normal) return F<Real>::from_bits(static_cast<Bits>(e + F<Real>::exponent_bias) << L::fraction_bits);
  return F<Real>::from_bits(Bits{1} << (e - (min_normal - L::fraction_bits)));
}

template <class Real>
Real infinity() {
  return F<Real>::from_bits(quad::RealLayout<Real>::exponent_mask);
}
template <class Real>
Real nan() {
  return F<Real>::from_bits(quad::RealLayout<Real>::quiet_nan);
}

template <class Real>
class Arithmetic : public ::testing::Test {};
using Kinds = ::testing::Types<float, double, Binary128>;
TYPED_TEST_SUITE(Arithmetic, Kinds);

TYPED_TEST(Arithmetic, AddSubAndDivRoundOnceToNearestEven) {
  using Real = TypeParam;
  constexpr int P = F<Real>::precision;
  const Real one = exactly<Real>(1.0);
  const Real one_up = F<Real>::from_bits(bits(one) + 1);  // 1 + 2^(1-P), odd
  const struct {
    Real got, want;
    const char* what;
  } cases[] = {
      {quad::add(one, pow2<Real>(-P)), one, "1 + 2^-P ties to the even 1"},
      {quad::add(one_up, pow2<Real>(-P)), F<Real>::from_bits(bits(one) + 2), "(1 + 2^(1-P)) + 2^-P ties up"},
      {quad::add(one, pow2<Real>(1 - P)), one_up, "1 + 2^(1-P) is exact"},
      {quad::sub(exactly<Real>(1.0), exactly<Real>(3.0)), exactly<Real>(-2.0), "1 - 3"},
      {quad::sub(one, one), exactly<Real>(0.0), "1 - 1 is +0"},
      {quad::div(exactly<Real>(3.0), exactly<Real>(2.0)), exactly<Real>(1.5), "3 / 2"},
      {quad::div(one, exactly<Real>(0.0)), infinity<Real>(), "1 / 0"},
      {quad::half(exactly<Real>(3.0)), exactly<Real>(1.5), "half of 3"},
      {quad::half(pow2<Real>(F<Real>::exponent_bias)), pow2<Real>(F<Real>::exponent_bias - 1), "half of the top binade"},
      {quad::half(F<Real>::from_bits(1)), exactly<Real>(0.0), "half the smallest subnormal ties to 0"},
      {quad::half(F<Real>::from_bits(3)), F<Real>::from_bits(2), "half of 3 subnormal steps ties to 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(c.got), bits(c.want)) << c.what;
  // 1/3 = 1.010101...b * 2^-2, no tie: the fraction 0101... cut at P - 1 bits
  // rounds down when the bits cut off begin with 0 (an even count kept, as in
  // binary64 and binary128) and up when they begin with 1 (binary32).
  using L = quad::RealLayout<Real>;
  const auto fraction = bits(quad::div(one, exactly<Real>(3.0))) & L::fraction_mask;
  EXPECT_EQ(fraction, L::fraction_mask / 3 + (L::fraction_bits % 2));
}

TYPED_TEST(Arithmetic, ComparisonsAreQuietAndIgnoreTheSignOfZero) {
  using Real = TypeParam;
  const Real zero = exactly<Real>(0.0), minus_zero = exactly<Real>(-0.0), one = exactly<Real>(1.0);
  const Real minus_one = exactly<Real>(-1.0), minus_two = exactly<Real>(-2.0), x = nan<Real>();
  const struct {
    std::int32_t eq, ne, gt;
    Real a, b;
    const char* what;
  } cases[] = {
      {1, 0, 0, zero, minus_zero, "+0, -0"},
      {0, 1, 1, one, zero, "1, 0"},
      {0, 1, 1, minus_one, minus_two, "-1, -2"},
      {0, 1, 0, minus_two, minus_one, "-2, -1"},
      {0, 1, 0, x, x, "NaN, NaN"},
      {0, 1, 0, x, one, "NaN, 1"},
      {0, 1, 0, one, x, "1, NaN"},
      {1, 0, 0, infinity<Real>(), infinity<Real>(), "Infinity, Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quad::eq(c.a, c.b), c.eq) << c.what;
    EXPECT_EQ(quad::ne(c.a, c.b), c.ne) << c.what;
    EXPECT_EQ(quad::gt(c.a, c.b), c.gt) << c.what;
  }
}

TYPED_TEST(Arithmetic, ToInt32TruncatesAndGivesTheMinimumOutsideTheRange) {
  using Real = TypeParam;
  constexpr int P = F<Real>::precision;
  // The largest value below 2^31: 2^31 - 2^(31-P), whose truncation is
  // 2^31 - 1 once the kind has fractions there.
  const Real below_2_31 = F<Real>::from_bits(bits(pow2<Real>(31)) - 1);
  const std::int32_t below_2_31_truncated = P > 31 ? INT32_MAX : INT32_MAX - ((1 << (31 - P)) - 1);
  const struct {
    Real a;
    std::int32_t want;
    const char* what;
  } cases[] = {
      {exactly<Real>(2.75), 2, "2.75"},
      {exactly<Real>(-2.75), -2, "-2.75"},
      {exactly<Real>(-0.5), 0, "-0.5"},
      {exactly<Real>(-0.0), 0, "-0"},
      {pow2<Real>(-20), 0, "2^-20"},
      {below_2_31, below_2_31_truncated, "the largest value below 2^31"},
      {exactly<Real>(-2147483648.0), INT32_MIN, "-2^31"},
      {pow2<Real>(31), INT32_MIN, "2^31"},
      {exactly<Real>(-4294967296.0), INT32_MIN, "-2^32"},
      {infinity<Real>(), INT32_MIN, "Infinity"},
      {nan<Real>(), INT32_MIN, "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(quad::to_int32(c.a), c.want) << c.what;
}

}  // namespace
