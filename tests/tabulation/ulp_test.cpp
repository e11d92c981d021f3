// The ULP module on its named cases in all three kinds: ULP, EXPONENT (the
// kind's quad::exponent), the row exponent, and the neighbours x + ULP(x) and
// x + ULP(x)/2 that the tabulation derives from them.
#include "tabulation/ulp48160.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quad/arithmetic.h"
#include "quad/real_format.h"

namespace {

using quad::Binary128;
using uint128 = unsigned __int128;

// Packs sign, biased 15-bit exponent field and 112-bit fraction into the binary128 layout (sign at
// bit 127, field at 112); nothing is masked, so the field must stay below 0x8000 and the fraction
// within 112 bits.
Binary128 b128(bool negative, std::uint32_t field, uint128 fraction) {
  return quad::RealFormat<Binary128>::from_bits(uint128{negative} << 127 | uint128{field} << 112 | fraction);
}
// For e = 0 the field is 16383; below -16382 the value is subnormal, a single fraction bit at e +
// 16494, so e = -16494 sets bit 0, the smallest subnormal, and e = -16383 sets bit 111.
Binary128 pow2(int e) {  // normal powers of two and the subnormal ones
  return e >= -16382 ? b128(false, static_cast<std::uint32_t>(e + 16383), 0)
                     : b128(false, 0, uint128{1} << (e + 16494));
}
// Flips the top bit of `hi`, the sign, and leaves the magnitude as it was.
Binary128 negate(Binary128 x) {
  x.hi ^= std::uint64_t{1} << 63;
  return x;
}

template <class Real>
auto bits(const Real& x) {
  return quad::RealFormat<Real>::to_bits(x);
}
template <class Real>
std::string hex(const Real& x) {
  // Prints the bits as 32 hex digits, high half first, for failure messages; narrower kinds come
  // out with leading zeros.
  const uint128 b = bits(x);
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(b >> 64),
                static_cast<unsigned long long>(b));
  return text;
}

template <class Real>
struct UlpCase {
  Real x;
  Real ulp;             // compared bit for bit: ULP of a subnormal is +0
  // From the cases, x = m * 2^exponent with m in [0.5, 1): 1.0 gives 1 and 0.75 gives 0; zero,
  // infinity and NaN give 0.
  std::int32_t exponent;
  // One less than exponent for finite nonzero x (1.0 gives 0, 2^-149 gives -149); zero gives -126,
  // infinity and NaN give -1.
  std::int32_t row;
};

template <class Real>
void check(const UlpCase<Real>& c, Real (*ulp)(const Real&)) {
  // Comparing bits rather than values means a -0 or NaN answer cannot pass where +0 is expected.
  EXPECT_EQ(bits(ulp(c.x)), bits(c.ulp)) << hex(c.x);
  EXPECT_EQ(quad::exponent(c.x), c.exponent) << hex(c.x);
  EXPECT_EQ(row_exponent(c.x), c.row) << hex(c.x);
}

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInfD = std::numeric_limits<double>::infinity();

TEST(Ulp4, NamedCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero takes the smallest subnormal as its ULP, subnormals take +0, infinity and NaN are treated
  // like 0.5 (ULP 2^-24, row -1); max is (2 - 2^-23) * 2^127, so its ULP is 2^(127 - 23) = 2^104.
  const UlpCase<float> cases[] = {
      {1.0f, std::ldexp(1.0f, -23), 1, 0},
      {1.5f, std::ldexp(1.0f, -23), 1, 0},
      {2.0f, std::ldexp(1.0f, -22), 2, 1},
      {0.75f, std::ldexp(1.0f, -24), 0, -1},
      {0.5f, std::ldexp(1.0f, -24), 0, -1},
      {-1.0f, std::ldexp(1.0f, -23), 1, 0},
      {-3.0f, std::ldexp(1.0f, -22), 2, 1},
      {0.0f, std::ldexp(1.0f, -149), 0, -126},
      {-0.0f, std::ldexp(1.0f, -149), 0, -126},
      {std::ldexp(1.0f, -149), 0.0f, -148, -149},
      {1.0e-40f, 0.0f, -132, -133},
      {-std::ldexp(1.0f, -127), 0.0f, -126, -127},
      {std::ldexp(1.0f, -126), std::ldexp(1.0f, -149), -125, -126},
      {std::ldexp(1.0f, -125), std::ldexp(1.0f, -148), -124, -125},
      {kInfF, std::ldexp(1.0f, -24), 0, -1},
      {-kInfF, std::ldexp(1.0f, -24), 0, -1},
      {nan, std::ldexp(1.0f, -24), 0, -1},
      {std::numeric_limits<float>::max(), std::ldexp(1.0f, 104), 128, 127},
  };
  for (const auto& c : cases) check(c, ULP4);
}

TEST(Ulp8, NamedCases) {
  const UlpCase<double> cases[] = {
      {1.0, std::ldexp(1.0, -52), 1, 0},
      {-0.75, std::ldexp(1.0, -53), 0, -1},
      {0.0, std::ldexp(1.0, -1074), 0, -126},
      {-0.0, std::ldexp(1.0, -1074), 0, -126},
      {std::ldexp(1.0, -1074), 0.0, -1073, -1074},
      {std::ldexp(1.0, -1023), 0.0, -1022, -1023},
      {std::ldexp(1.0, -1022), std::ldexp(1.0, -1074), -1021, -1022},
      {kInfD, std::ldexp(1.0, -53), 0, -1},
      {std::numeric_limits<double>::quiet_NaN(), std::ldexp(1.0, -53), 0, -1},
      {-std::numeric_limits<double>::max(), std::ldexp(1.0, 971), 1024, 1023},
  };
  for (const auto& c : cases) check(c, ULP8);
}

TEST(Ulp16, NamedCases) {
  const Binary128 infinity = b128(false, 0x7FFF, 0);
  // The last case is the largest finite binary128, field 0x7FFE with every fraction bit set, so
  // its ULP is 2^(16383 - 112) = 2^16271; field 0x7FFF with bit 111 set is a NaN.
  const UlpCase<Binary128> cases[] = {
      {pow2(0), pow2(-112), 1, 0},
      {negate(b128(false, 16383, uint128{1} << 111)), pow2(-112), 1, 0},  // -1.5
      {pow2(-1), pow2(-113), 0, -1},
      {b128(false, 0, 0), pow2(-16494), 0, -126},
      {b128(true, 0, 0), pow2(-16494), 0, -126},
      {pow2(-16494), b128(false, 0, 0), -16493, -16494},
      {pow2(-16383), b128(false, 0, 0), -16382, -16383},
      {pow2(-16382), pow2(-16494), -16381, -16382},
      {infinity, pow2(-113), 0, -1},
      {negate(infinity), pow2(-113), 0, -1},
      {b128(false, 0x7FFF, uint128{1} << 111), pow2(-113), 0, -1},
      {b128(false, 0x7FFE, (uint128{1} << 112) - 1), pow2(16271), 16384, 16383},
  };
  for (const auto& c : cases) check(c, ULP16);
}

// The neighbours x1 = x + ULP(x) and x2 = x + ULP(x)/2, each operation
// rounded once in the kind: the facts the tables show.
template <class Real>
struct NeighbourCase {
  Real x, x1, x2;
};

TEST(Ulp4, Neighbours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // x + ULP/2 lies exactly halfway to the next value, so round-to-nearest-even decides; for -1.0
  // the ULP is 2^-23 while the binade toward zero is twice as fine, so both sums are exact.
  const NeighbourCase<float> cases[] = {
      {1.0f, 1.0f + std::ldexp(1.0f, -23), 1.0f},                                          // even: tie goes down
      {1.0f + std::ldexp(1.0f, -23), 1.0f + std::ldexp(1.0f, -22), 1.0f + std::ldexp(1.0f, -22)},  // odd: up
      {-1.0f, -(1.0f - std::ldexp(1.0f, -23)), -(1.0f - std::ldexp(1.0f, -24))},
      {0.0f, std::ldexp(1.0f, -149), 0.0f},
      {std::ldexp(1.0f, -140), std::ldexp(1.0f, -140), std::ldexp(1.0f, -140)},  // subnormal: ULP 0
      {std::ldexp(1.0f, -126) + std::ldexp(1.0f, -149), std::ldexp(1.0f, -126) + std::ldexp(1.0f, -148),
       std::ldexp(1.0f, -126) + std::ldexp(1.0f, -149)},  // h rounds to 0
      {kInfF, kInfF, kInfF},
      {nan, nan, nan},
  };
  for (const auto& c : cases) {
    const float u = ULP4(c.x);
    const float x1 = quad::add(c.x, u);
    const float x2 = quad::add(c.x, quad::half(u));
    EXPECT_EQ(bits(x1), bits(c.x1)) << c.x;
    EXPECT_EQ(bits(x2), bits(c.x2)) << c.x;
  }
}

TEST(Ulp16, Neighbours) {
  const Binary128 one = pow2(0);
  const Binary128 infinity = b128(false, 0x7FFF, 0);
  const Binary128 nan = b128(false, 0x7FFF, uint128{1} << 111);
  // The binary32 facts again: 1 + 2^-112 is odd, so its half step rounds up; at the smallest
  // normal plus one ULP the half step, 2^-16495, rounds to zero.
  const NeighbourCase<Binary128> cases[] = {
      {one, b128(false, 16383, 1), one},
      {b128(false, 16383, 1), b128(false, 16383, 2), b128(false, 16383, 2)},
      {negate(one), negate(b128(false, 16382, (uint128{1} << 112) - 2)),
       negate(b128(false, 16382, (uint128{1} << 112) - 1))},
      {b128(false, 0, 0), pow2(-16494), b128(false, 0, 0)},
      {pow2(-16400), pow2(-16400), pow2(-16400)},
      {b128(false, 1, 1), b128(false, 1, 2), b128(false, 1, 1)},
      {infinity, infinity, infinity},
  };
  for (const auto& c : cases) {
    const Binary128 u = ULP16(c.x);
    EXPECT_EQ(bits(quad::add(c.x, u)), bits(c.x1)) << hex(c.x);
    EXPECT_EQ(bits(quad::add(c.x, quad::half(u))), bits(c.x2)) << hex(c.x);
  }
  // The NaN's payload after the sum is not pinned down, so only that it is a NaN is checked: a NaN
  // never compares equal to itself.
  const Binary128 x2 = quad::add(nan, quad::half(ULP16(nan)));
  EXPECT_EQ(quad::eq(x2, x2), 0);
}

// ULP(-x) = ULP(x) across every binade of binary32, and for binary64 and
// binary128 on a sweep of exponents.
TEST(Ulp, SignDoesNotMatter) {
  // Every exponent from -149, the smallest subnormal's, to 127, the largest normal's, so each
  // binary32 binade is tried once.
  for (int e = -149; e <= 127; ++e) {
    const float x = std::ldexp(1.5f, e);
    EXPECT_EQ(bits(ULP4(-x)), bits(ULP4(x))) << e;
  }
  for (int e = -1074; e <= 1023; e += 7) {
    const double x = std::ldexp(1.0, e);
    EXPECT_EQ(bits(ULP8(-x)), bits(ULP8(x))) << e;
  }
  // The field steps by 97 from 0, the subnormals, and stays below 0x7FFF, leaving out infinity and
  // NaN; fraction 3 keeps each value off an exact power of two.
  for (std::uint32_t field = 0; field < 0x7FFF; field += 97) {
    const Binary128 x = b128(false, field, 3);
    EXPECT_EQ(bits(ULP16(negate(x))), bits(ULP16(x))) << field;
  }
}

}  // namespace
