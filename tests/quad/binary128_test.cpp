// Binary128 arithmetic against the compiler's own binary128 (test-only
// oracle), bit for bit, on operands drawn to reach ties, cancellation,
// gradual underflow, overflow and the special values; and the named cases.
#include "quad/binary128.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

// From libquadmath, declared here because clang does not see its header.
extern "C" __float128 frexpq(__float128, int*);

namespace {

using quad::Binary128;
using uint128 = unsigned __int128;

constexpr std::uint32_t kMaxField = 0x7FFF;
constexpr std::uint32_t kBias = 16383;

Binary128 make(bool negative, std::uint32_t field, uint128 fraction) {
  const uint128 bits = uint128{negative} << 127 | uint128{field} << 112 | fraction;
  return {static_cast<std::uint64_t>(bits), static_cast<std::uint64_t>(bits >> 64)};
}
std::uint32_t field_of(const Binary128& a) { return static_cast<std::uint32_t>(a.hi >> 48) & kMaxField; }
uint128 fraction_of(const Binary128& a) {
  return uint128{a.hi & ((std::uint64_t{1} << 48) - 1)} << 64 | a.lo;
}
bool is_nan(const Binary128& a) { return field_of(a) == kMaxField && fraction_of(a) != 0; }
bool is_quiet_nan(const Binary128& a) { return is_nan(a) && (a.hi >> 47 & 1) != 0; }

__float128 oracle(const Binary128& a) {
  __float128 f;
  std::memcpy(&f, &a, sizeof f);
  return f;
}
Binary128 ours(__float128 f) {
  Binary128 a;
  std::memcpy(&a, &f, sizeof a);
  return a;
}
Binary128 from_double(double d) { return ours(static_cast<__float128>(d)); }

std::string show(const Binary128& a) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a.hi),
                static_cast<unsigned long long>(a.lo));
  return text;
}

// NaN results agree by class (any NaN of ours must be quiet); everything
// else bit for bit, so the signs of zeros count.
::testing::AssertionResult agrees(const Binary128& got, const Binary128& want) {
  if (is_nan(want) ? is_quiet_nan(got) : quad::same_bits(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << show(got) << ", want " << show(want);
}

// Operands drawn to reach what uniform random bits almost never do.
class OperandDraw {
 public:
  explicit OperandDraw(std::uint64_t seed) : bits_(seed) {}

  std::uint64_t next() { return bits_(); }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(bits_() % n); }
  bool coin() { return (bits_() & 1) != 0; }

  // Fractions with structure: runs of zeros or ones at either end give exact
  // and half-way results; few leading bits give exact or tied products.
  uint128 fraction() {
    const uint128 all = (uint128{1} << 112) - 1;
    const uint128 random = (uint128{next()} << 64 | next()) & all;
    const int k = static_cast<int>(below(113));
    switch (below(8)) {
      case 0: return 0;
      case 1: return all;
      case 2: return uint128{1} << below(112);
      case 3: return random >> k << k;                               // low bits cleared
      case 4: return random | ((uint128{1} << k) - 1);               // low bits set
      case 5: return random >> k;                                    // high bits cleared
      default: return random;
    }
  }

  std::uint32_t field() {
    switch (below(8)) {
      case 0: return below(4);                      // zeros, subnormals, the lowest normals
      case 1: return kBias - 8 + below(17);         // around 1
      case 2: return kMaxField - 4 + below(5);      // the largest finite values, infinities, NaNs
      case 3: return below(kMaxField + 1);
      default: return 1 + below(kMaxField - 1);     // any finite normal
    }
  }

  Binary128 special() {
    static const Binary128 pool[] = {
        make(false, 0, 0), make(false, kMaxField, 0), make(false, kMaxField, uint128{1} << 111),
        make(false, kMaxField, 1) /* signaling */, make(false, 0, 1), make(false, 0, (uint128{1} << 112) - 1),
        make(false, 1, 0), make(false, kMaxField - 1, (uint128{1} << 112) - 1), make(false, kBias, 0),
        make(false, kBias + 31, 0), make(false, kBias + 30, (uint128{1} << 112) - 1)};
    Binary128 a = pool[below(std::size(pool))];
    if (coin()) a.hi ^= std::uint64_t{1} << 63;
    return a;
  }

  Binary128 value() { return below(16) == 0 ? special() : make(coin(), field(), fraction()); }

  // b's field chosen so that the result of `a op b` lands near a boundary:
  // the subnormal range, the smallest normal, the overflow threshold.
  Binary128 partner_near_boundary(const Binary128& a, bool divide) {
    static const std::int32_t targets[] = {-114, -113, -112, -60, -1, 0, 1, 2, 32765, 32766, 32767};
    const std::int32_t result_field = targets[below(std::size(targets))] + static_cast<std::int32_t>(below(3)) - 1;
    const auto fa = static_cast<std::int32_t>(field_of(a));
    const std::int32_t fb = divide ? fa - result_field + static_cast<std::int32_t>(kBias)
                                   : result_field - fa + static_cast<std::int32_t>(kBias);
    if (fb < 0 || fb >= static_cast<std::int32_t>(kMaxField)) return value();
    return make(coin(), static_cast<std::uint32_t>(fb), fraction());
  }

  // A close neighbour of a, for cancellation: a field at most 3 away and a
  // fraction that differs from a's by a little.
  Binary128 neighbour(const Binary128& a) {
    const std::int32_t field = static_cast<std::int32_t>(field_of(a)) + static_cast<std::int32_t>(below(7)) - 3;
    if (field < 0 || field >= static_cast<std::int32_t>(kMaxField)) return value();
    uint128 fraction = fraction_of(a);
    if (coin()) fraction += static_cast<std::int64_t>(below(9)) - 4;
    else fraction ^= (uint128{next()} << 64 | next()) >> (16 + below(112));
    fraction &= (uint128{1} << 112) - 1;
    return make(coin(), static_cast<std::uint32_t>(field), fraction);
  }

  // A much smaller addend whose bits straddle a's rounding position: exact
  // ties and near-ties of the sum.
  Binary128 straddler(const Binary128& a) {
    const std::int32_t field = static_cast<std::int32_t>(field_of(a)) - 109 - static_cast<std::int32_t>(below(8));
    if (field < 0) return make(coin(), below(3), fraction());
    return make(coin(), static_cast<std::uint32_t>(field), fraction());
  }

  void pair(Binary128& a, Binary128& b, bool divide) {
    a = value();
    switch (below(6)) {
      case 0: b = neighbour(a); break;
      case 1: b = straddler(a); break;
      case 2: b = partner_near_boundary(a, divide); break;
      case 3: a = make(coin(), below(3), fraction()); b = make(coin(), below(3), fraction()); break;
      default: b = value(); break;
    }
    if (coin()) std::swap(a, b);
  }

 private:
  std::mt19937_64 bits_;
};

constexpr int kPairsPerOperation = 1 << 20;

struct Operation {
  const char* name;
  Binary128 (*ours)(const Binary128&, const Binary128&);
  __float128 (*oracle)(__float128, __float128);
};

TEST(Binary128, ArithmeticAgreesWithTheOracleBitForBit) {
  const Operation operations[] = {
      {"add", quad::add, [](__float128 x, __float128 y) { return x + y; }},
      {"sub", quad::sub, [](__float128 x, __float128 y) { return x - y; }},
      {"mul", quad::mul, [](__float128 x, __float128 y) { return x * y; }},
      {"div", quad::div, [](__float128 x, __float128 y) { return x / y; }},
  };
  for (const Operation& op : operations) {
    OperandDraw draw(20261214);
    int failures = 0;
    for (int i = 0; i < kPairsPerOperation && failures < 10; ++i) {
      Binary128 a, b;
      draw.pair(a, b, op.ours == quad::div);
      const Binary128 got = op.ours(a, b);
      const Binary128 want = ours(op.oracle(oracle(a), oracle(b)));
      if (!agrees(got, want)) {
        ADD_FAILURE() << op.name << "(" << show(a) << ", " << show(b) << "): " << agrees(got, want).message();
        ++failures;
      }
    }
  }
}

TEST(Binary128, ComparisonsAgreeWithTheOracle) {
  OperandDraw draw(7);
  for (int i = 0; i < kPairsPerOperation; ++i) {
    Binary128 a, b;
    draw.pair(a, b, false);
    if (draw.below(4) == 0) {  // a against itself or its negation: equal values, signed zeros
      b = a;
      if (draw.coin()) b.hi ^= std::uint64_t{1} << 63;
    }
    const __float128 x = oracle(a), y = oracle(b);
    ASSERT_EQ(quad::eq(a, b), x == y ? 1 : 0) << show(a) << " " << show(b);
    ASSERT_EQ(quad::ne(a, b), x != y ? 1 : 0) << show(a) << " " << show(b);
    ASSERT_EQ(quad::gt(a, b), x > y ? 1 : 0) << show(a) << " " << show(b);
  }
}

std::int32_t oracle_to_int32(__float128 x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

TEST(Binary128, ConversionAndExponentAgreeWithTheOracle) {
  OperandDraw draw(11);
  for (int i = 0; i < kPairsPerOperation; ++i) {
    // Half of the values lie around the edges of the 32-bit range.
    const Binary128 a = draw.coin() ? draw.value()
                                    : make(draw.coin(), kBias + 28 + draw.below(5), draw.fraction());
    const __float128 x = oracle(a);
    ASSERT_EQ(quad::to_int32(a), oracle_to_int32(x)) << show(a);
    int e = 0;
    if (!is_nan(a) && field_of(a) != kMaxField) frexpq(x, &e);
    ASSERT_EQ(quad::exponent(a), e) << show(a);
  }
}

// Divisions whose long division meets a running remainder with the same
// leading 64 bits as the divisor, where the quotient digit estimate needs its
// own path; constructed, since random operands reach it with odds near 2^-64.
TEST(Binary128, DivisionWithRemainderAsHighAsTheDivisor) {
  const uint128 pairs[][2] = {
      {uint128{0x00004f4224035deeULL} << 64 | 0x84d91645170d280aULL,
       uint128{0x0000753c6fc5fa4eULL} << 64 | 0x54f7e64b5af9384dULL},
      {uint128{0x00002bcfaffb09caULL} << 64 | 0x7fc0662b727eef1fULL,
       uint128{0x00002e4409226044ULL} << 64 | 0xfb56e613a5237d04ULL},
      {uint128{0x000003706ba5dc96ULL} << 64 | 0x093ead2a603d1e00ULL,
       uint128{0x0000d646feb52b86ULL} << 64 | 0x3919a190b5a21bbdULL},
      {uint128{0x0000046f496124e9ULL} << 64 | 0x15436067635dfdb9ULL,
       uint128{0x00007df0b2099e30ULL} << 64 | 0x32f4cbbf45192c0dULL},
      {uint128{0x00000224709856a1ULL} << 64 | 0x751ac094e6703539ULL,
       uint128{0x00005d06070886aaULL} << 64 | 0x07d1f001f6b71719ULL},
      {uint128{0x000097e5e9706972ULL} << 64 | 0x250b7ab2bdc7d954ULL,
       uint128{0x0000dfc63e782880ULL} << 64 | 0x55055b56c22cd80aULL},
  };
  for (const auto& pair : pairs) {
    for (const std::uint32_t field : {kBias, 1u, 200u}) {
      const Binary128 a = make(false, field, pair[0]);
      const Binary128 b = make(true, kBias, pair[1]);
      EXPECT_TRUE(agrees(quad::div(a, b), ours(oracle(a) / oracle(b)))) << show(a) << " / " << show(b);
    }
  }
}

// ----- near-ties at every sticky position -----
//
// Operands built so that the exact result lies half a unit above a rounding
// position plus one lowest bit (or just a lowest bit), for every place that
// bit can take: below the alignment shift of an addend, in the low half of a
// product, in the remainder of a division, below a subnormal result's shift.
// Random operands almost never have all bits between the round bit and the
// lowest one zero, so a sticky bit lost or misplaced would go unseen there.

int bit_length(uint128 x) { return x == 0 ? 0 : 128 - (static_cast<std::uint64_t>(x >> 64) != 0
                                                           ? __builtin_clzll(static_cast<std::uint64_t>(x >> 64))
                                                           : 64 + __builtin_clzll(static_cast<std::uint64_t>(x))); }

// The value x * 2^scale for an integer 0 < x < 2^113, when it is a normal binary128.
bool make_scaled(bool negative, uint128 x, int scale, Binary128& out) {
  const int length = bit_length(x);
  const int field = static_cast<int>(kBias) + scale + length - 1;
  if (field < 1 || field >= static_cast<int>(kMaxField)) return false;
  out = make(negative, static_cast<std::uint32_t>(field), (x << (113 - length)) - (uint128{1} << 112));
  return true;
}

// x^-1 modulo 2^128 for odd x.
uint128 inverse_mod_2_128(uint128 x) {
  uint128 y = x;  // right to 3 bits; every step doubles that
  for (int i = 0; i < 6; ++i) y *= 2 - x * y;
  return y;
}

uint128 low_bits(uint128 x, int count) { return count >= 128 ? x : x & ((uint128{1} << count) - 1); }

class NearTies : public ::testing::Test {
 protected:
  void check(const Operation& op, const Binary128& a, const Binary128& b) {
    ++count;
    const Binary128 got = op.ours(a, b);
    const Binary128 want = ours(op.oracle(oracle(a), oracle(b)));
    if (!agrees(got, want) && failures++ < 10) {
      ADD_FAILURE() << op.name << "(" << show(a) << ", " << show(b) << "): " << agrees(got, want).message();
    }
  }
  std::mt19937_64 rng{113};
  uint128 random_bits(int count) { return low_bits(uint128{rng()} << 64 | rng(), count); }
  long count = 0;
  int failures = 0;
};

const Operation kAdd{"add", quad::add, [](__float128 x, __float128 y) { return x + y; }};
const Operation kSub{"sub", quad::sub, [](__float128 x, __float128 y) { return x - y; }};
const Operation kMul{"mul", quad::mul, [](__float128 x, __float128 y) { return x * y; }};
const Operation kDiv{"div", quad::div, [](__float128 x, __float128 y) { return x / y; }};

TEST(Binary128, ProductWhoseOnlyLowBitIsTheLastOneKeptAsSticky) {
  const auto bits = [](std::uint64_t hi, std::uint64_t lo) { return Binary128{lo, hi}; };
  EXPECT_TRUE(agrees(quad::mul(bits(0x3fffe09e301cd641, 0x6420861e34800000), bits(0x3ffff6add64f6400, 0)),
                     bits(0x4000d7de47cc2c33, 0xe1aa3e463f4fe90d)));
}

// The product of A = a' 2^ta and B = b' 2^tb (a', b' odd, 113 bits each with
// their zeros) has its lowest bit at j = ta + tb; b' is chosen modulo 2^w so
// that the bits of a'b' up to the round position are 1, zeros, 1. The round
// position is 111 or 112 bits up in a normal product, d more for a result d
// bits below the normal range.
TEST_F(NearTies, MultiplicationWithTheLowestBitAtEveryPlace) {
  for (int d = 0; d <= 116; ++d) {
    for (int high = 0; high <= 1; ++high) {
      const int round = 111 + high + d;  // the round bit's place in the 226-bit product
      for (int j = 0; j < round && j <= 224; ++j) {
        const int ta_min = std::max(0, round - 111);
        const int ta_max = std::min(j, 112);
        if (ta_min > ta_max || j - ta_max > 112) continue;
        const int ta = ta_max - static_cast<int>(rng() % static_cast<unsigned>(ta_max - ta_min + 1));
        const int tb = j - ta;
        if (tb > 112 || tb < 0) continue;
        const int w = round - j + 1;
        const uint128 a_odd = (uint128{1} << (112 - ta)) | random_bits(112 - ta) | 1;
        const uint128 target = (uint128{1} << (w - 1)) | 1;
        uint128 b_odd = low_bits(inverse_mod_2_128(a_odd) * target, w);
        b_odd |= random_bits(112 - tb) >> w << w | uint128{1} << (112 - tb);
        // The product's exponent: its leading bit is 224 or 225 places above 2^(ea + eb - 224).
        const int lead = 224 + high;
        const int e = d == 0 ? static_cast<int>(rng() % 200) - 100 : -16382 - d - (lead - 224);
        Binary128 a, b;
        const int ea = e / 2, eb = e - ea;
        if (!make_scaled(rng() & 1, a_odd << ta, ea - 112, a) || !make_scaled(rng() & 1, b_odd << tb, eb - 112, b)) {
          continue;
        }
        check(kMul, a, b);
      }
    }
  }
  std::printf("%ld products\n", count);
}

// b's bits below a's last bit: half a unit and one lower bit, half a unit
// less one lower bit, one lower bit alone, and a unit less one lower bit;
// sums and differences, with a carry out and with a cancelled leading bit.
TEST_F(NearTies, SumsAndDifferencesWithTheLowestBitAtEveryPlaceBelowTheShift) {
  for (int shift = 1; shift <= 131; ++shift) {
    for (int j = 0; j < std::min(shift, 113); ++j) {
      const uint128 half = shift <= 113 ? uint128{1} << (shift - 1) : 0;
      const uint128 low = uint128{1} << j;
      const uint128 patterns[] = {half + low, half - low, low, 2 * half - low};
      for (const uint128 pattern : patterns) {
        if (pattern == 0) continue;
        const uint128 top = uint128{1} << 112;
        uint128 b_sig = shift < 113 ? (random_bits(113) >> shift << shift) | top | low_bits(pattern, shift)
                                    : low_bits(pattern, 113) | (rng() % 2 ? top : 0);
        if (b_sig == 0) continue;
        const uint128 a_choices[] = {top | random_bits(112), (top << 1) - 1, top};  // any, a carry out, a cancellation
        for (const uint128 a_sig : a_choices) {
          const int e = static_cast<int>(rng() % 400) - 200;
          Binary128 a, b;
          if (!make_scaled(false, a_sig, e - 112, a) || !make_scaled(false, b_sig, e - 112 - shift, b)) continue;
          const bool negative = rng() % 2 != 0;
          if (negative) {
            a.hi ^= std::uint64_t{1} << 63;
            b.hi ^= std::uint64_t{1} << 63;
          }
          check(kAdd, a, b);
          check(kSub, a, b);
          check(kSub, b, a);
        }
      }
    }
  }
  std::printf("%ld sums and differences\n", count);
}

// A quotient within far less than its last bit of a half-way point M (d bits
// below the normal range: M has 114 - d bits). A/B = M + 1/(B' 2^(113-d)) for
// A = N B' + 1, B = B' 2^(113-d) when B' has room; and the convergents of
// M's continued fraction, which approach it from both sides.
TEST_F(NearTies, QuotientsNextToEveryHalfWayPoint) {
  for (int d = 0; d <= 113; ++d) {
    for (int round = 0; round < 60; ++round) {
      const int bits = 114 - d;  // of N, the half-way point M = N / 2^(bits - 1)
      const uint128 n = uint128{1} << (bits - 1) | random_bits(bits - 1) | 1;
      const uint128 denominator = uint128{1} << (bits - 1);
      std::vector<std::pair<uint128, uint128>> fractions;  // A, B
      if (bits + 13 < 113) {
        const int room = 113 - bits;  // bits of B'
        const uint128 b_small = uint128{1} << (room - 1) | random_bits(room - 1);
        fractions.push_back({n * b_small + 1, b_small << (bits - 1)});
        fractions.push_back({n * b_small - 1, b_small << (bits - 1)});
      }
      // Convergents p/q of n/denominator with q < 2^112.
      uint128 x = n, y = denominator;
      uint128 p0 = 0, p1 = 1, q0 = 1, q1 = 0;
      while (y != 0) {
        const uint128 a = x / y;
        const uint128 p2 = a * p1 + p0, q2 = a * q1 + q0;
        if (q2 >= uint128{1} << 112 || p2 >= uint128{1} << 113) break;
        p0 = p1, p1 = p2, q0 = q1, q1 = q2;
        const uint128 r = x % y;
        x = y, y = r;
      }
      if (q0 > 1) fractions.push_back({p0, q0});
      if (q1 > 1 && y != 0) fractions.push_back({p1, q1});
      for (const auto& [num, den] : fractions) {
        // The quotient's leading exponent: at the bottom of the normal range
        // less d for a subnormal result.
        const int e = d == 0 ? static_cast<int>(rng() % 200) - 100 : -16382 - d;
        Binary128 a, b;
        const int sb = 8000 - bit_length(den), sa = sb + e;
        if (!make_scaled(rng() & 1, num, sa, a) || !make_scaled(rng() & 1, den, sb, b)) continue;
        check(kDiv, a, b);
      }
    }
  }
  std::printf("%ld quotients\n", count);
}

// ----- named cases -----

const Binary128 kOne = make(false, kBias, 0);
const Binary128 kMinSubnormal = make(false, 0, 1);
const Binary128 kQuietNaN = make(false, kMaxField, uint128{1} << 111);
const Binary128 kInfinity = make(false, kMaxField, 0);
const Binary128 kPlusZero = make(false, 0, 0);
const Binary128 kMinusZero = make(true, 0, 0);

Binary128 negative(Binary128 a) {
  a.hi ^= std::uint64_t{1} << 63;
  return a;
}

TEST(Binary128, NamedArithmeticCases) {
  struct Case {
    const char* what;
    Binary128 (*op)(const Binary128&, const Binary128&);
    Binary128 a, b, want;
  };
  const uint128 fives = ~uint128{0} / 3 & ((uint128{1} << 112) - 1);  // 0x5555...5, 28 hex digits
  const Case cases[] = {
      {"1 + 2^-113 ties to the even 1", quad::add, kOne, make(false, kBias - 113, 0), kOne},
      {"(1 + 2^-112) + 2^-113 ties up to the even 1 + 2^-111", quad::add, make(false, kBias, 1),
       make(false, kBias - 113, 0), make(false, kBias, 2)},
      {"1 + 2^-112 is exact", quad::add, kOne, make(false, kBias - 112, 0), make(false, kBias, 1)},
      {"3 - 1", quad::sub, from_double(3), kOne, from_double(2)},
      {"1 - 3", quad::sub, kOne, from_double(3), from_double(-2)},
      {"1 - 1 is +0", quad::sub, kOne, kOne, kPlusZero},
      {"-0 + +0 is +0", quad::add, kMinusZero, kPlusZero, kPlusZero},
      {"-0 - +0 is -0", quad::sub, kMinusZero, kPlusZero, kMinusZero},
      {"1 / 2", quad::div, kOne, from_double(2), from_double(0.5)},
      {"3 / 2", quad::div, from_double(3), from_double(2), from_double(1.5)},
      {"1 / 3 rounds down", quad::div, kOne, from_double(3), make(false, kBias - 2, fives)},
      {"2^-16494 / 2 ties to 0", quad::div, kMinSubnormal, from_double(2), kPlusZero},
      {"-2^-16494 / 2 is -0", quad::div, negative(kMinSubnormal), from_double(2), kMinusZero},
      {"1.5 * 2^-16494 ties up to 2^-16493", quad::mul, from_double(1.5), kMinSubnormal, make(false, 0, 2)},
      {"max + max overflows", quad::add, make(false, kMaxField - 1, 0), make(false, kMaxField - 1, 0), kInfinity},
      {"-max * 2 overflows to -inf", quad::mul, negative(make(false, kMaxField - 1, 0)), from_double(2),
       negative(kInfinity)},
      {"1 / -0", quad::div, kOne, kMinusZero, negative(kInfinity)},
      {"inf - inf", quad::sub, kInfinity, kInfinity, kQuietNaN},
      {"0 * inf", quad::mul, kPlusZero, kInfinity, kQuietNaN},
      {"0 / 0", quad::div, kPlusZero, kMinusZero, kQuietNaN},
      {"inf / inf", quad::div, kInfinity, negative(kInfinity), kQuietNaN},
      {"NaN + 1", quad::add, kQuietNaN, kOne, kQuietNaN},
      {"smallest normal - largest subnormal", quad::sub, make(false, 1, 0),
       make(false, 0, (uint128{1} << 112) - 1), kMinSubnormal},
  };
  for (const Case& c : cases) EXPECT_TRUE(agrees(c.op(c.a, c.b), c.want)) << c.what;
}

TEST(Binary128, InvalidOperationsGiveTheDefaultQuietNaN) {
  const Binary128 nan = quad::sub(kInfinity, kInfinity);
  EXPECT_EQ(field_of(nan), kMaxField);
  EXPECT_EQ(fraction_of(nan), uint128{1} << 111);
  EXPECT_TRUE(quad::same_bits(quad::div(kPlusZero, kPlusZero), nan));
}

TEST(Binary128, NamedComparisonCases) {
  struct Case {
    const char* what;
    std::int32_t (*op)(const Binary128&, const Binary128&);
    Binary128 a, b;
    std::int32_t want;
  };
  const Case cases[] = {
      {"+0 = -0", quad::eq, kPlusZero, kMinusZero, 1},
      {"NaN = NaN", quad::eq, kQuietNaN, kQuietNaN, 0},
      {"NaN != 1", quad::ne, kQuietNaN, kOne, 1},
      {"+0 != -0", quad::ne, kPlusZero, kMinusZero, 0},
      {"NaN > 1", quad::gt, kQuietNaN, kOne, 0},
      {"-1 > -2", quad::gt, from_double(-1), from_double(-2), 1},
      {"-2 > -1", quad::gt, from_double(-2), from_double(-1), 0},
      {"+0 > -0", quad::gt, kPlusZero, kMinusZero, 0},
      {"2^-16494 > -0", quad::gt, kMinSubnormal, kMinusZero, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.want) << c.what;
}

TEST(Binary128, NamedConversionAndExponentCases) {
  struct Case { Binary128 a; std::int32_t integer, exponent; };
  const Case cases[] = {
      {from_double(2.7), 2, 2},
      {from_double(-2.7), -2, 2},
      {from_double(-0.5), 0, 0},
      {from_double(2147483647.5), 2147483647, 31},
      {from_double(-2147483648.0), INT32_MIN, 32},
      {from_double(-2147483648.5), INT32_MIN, 32},
      {from_double(2147483648.0), INT32_MIN, 32},
      {kQuietNaN, INT32_MIN, 0},
      {kInfinity, INT32_MIN, 0},
      {kOne, 1, 1},
      {from_double(0.5), 0, 0},
      {kMinSubnormal, 0, -16493},
      {make(false, 0, uint128{1} << 111), 0, -16382},
      {kPlusZero, 0, 0},
      {kMinusZero, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quad::to_int32(c.a), c.integer) << show(c.a);
    EXPECT_EQ(quad::exponent(c.a), c.exponent) << show(c.a);
  }
}

}  // namespace
