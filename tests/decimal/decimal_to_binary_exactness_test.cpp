// Differential tests of decimal to real conversion against the C library's
// strtof/strtod and libquadmath's strtoflt128: random digits over the whole
// range, values at and next to the half-way points between neighbours (the
// subnormal range and the overflow edge included), long inputs whose later
// digits only count as zero or nonzero, and every digit count around the
// overflow threshold and half the smallest subnormal.
#include "decimal/decimal_to_binary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include <quadmath.h>
}

#include "quad/real_format.h"
#include "support/real_oracle.h"

namespace {

using decimal::Conversion;
using quad::Binary128;
using quad::RealFormat;
using quad::RealLayout;
using test::oracle_bits;

template <class Real>
constexpr std::size_t exact_digits = std::is_same_v<Real, Binary128> ? 54 : 27;

// A positive decimal number 0.digits * 10^exponent, digits[0] != '0'.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// From "%.NQe" output: "d.ddd...e+XX".
Decimal parse_printed(const std::string& text) {
  Decimal d;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') d.digits += text[i];
  }
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  return d;
}

Decimal normalized(Decimal d) {
  const std::size_t first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) return {"", 0};
  d.digits.erase(0, first);
  d.exponent -= static_cast<int>(first);
  return d;
}

Decimal half(Decimal d) {
  std::string q;
  int remainder = 0;
  d.digits += '0';
  for (const char c : d.digits) {
    const int v = remainder * 10 + (c - '0');
    q += static_cast<char>('0' + v / 2);
    remainder = v % 2;
  }
  return normalized({q, d.exponent});
}

Decimal sum(Decimal a, Decimal b) {
  const int top = std::max(a.exponent, b.exponent) + 1;
  a.digits.insert(0, static_cast<std::size_t>(top - a.exponent), '0');
  b.digits.insert(0, static_cast<std::size_t>(top - b.exponent), '0');
  const std::size_t length = std::max(a.digits.size(), b.digits.size());
  a.digits.resize(length, '0');
  b.digits.resize(length, '0');
  std::string s(length, '0');
  int carry = 0;
  for (std::size_t i = length; i-- > 0;) {
    const int v = (a.digits[i] - '0') + (b.digits[i] - '0') + carry;
    s[i] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  return normalized({s, top});
}

// The integer digits plus or minus one in the last place; "" if that leaves no digits.
std::string step_last_digit(std::string digits, int step) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    int v = digits[i] - '0' + step;
    if (v >= 0 && v <= 9) {
      digits[i] = static_cast<char>('0' + v);
      return digits;
    }
    digits[i] = step > 0 ? '0' : '9';
  }
  return step > 0 ? "1" + digits : "";
}

std::string text_of(const std::string& digits, int exponent) {
  // 0.digits * 10^exponent, in a form both sides read.
  return "0." + digits + "e" + std::to_string(exponent);
}

template <class Real>
__float128 widened(typename RealFormat<Real>::Bits bits) {
  if constexpr (std::is_same_v<Real, Binary128>) {
    const Binary128 b = RealFormat<Real>::from_bits(bits);
    __float128 v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  } else {
    return RealFormat<Real>::from_bits(bits);
  }
}

Decimal printed(__float128 v) {
  char buffer[128];
  quadmath_snprintf(buffer, sizeof buffer, "%.90Qe", v);
  return parse_printed(buffer);
}

template <class Real>
class Exactness : public ::testing::Test {
 protected:
  using Bits = typename RealFormat<Real>::Bits;
  using L = RealLayout<Real>;

  // Converts and compares with the oracle; returns false on a mismatch.
  bool agrees(const std::string& text, const std::string& oracle_text) {
    const Bits expected = oracle_bits<Real>(oracle_text);
    Real value{};
    const Conversion result = decimal::decimal_to_real(text, value);
    ++compared;
    if ((expected & ~L::sign_mask) == L::exponent_mask) {
      EXPECT_EQ(result, Conversion::overflow) << text;
      return result == Conversion::overflow;
    }
    EXPECT_EQ(result, Conversion::ok) << text;
    EXPECT_EQ(RealFormat<Real>::to_bits(value), expected) << text;
    return result == Conversion::ok && RealFormat<Real>::to_bits(value) == expected;
  }
  bool agrees(const std::string& text) { return agrees(text, text); }

  // A positive finite value: a quarter subnormal, some at the top of the range.
  Bits random_finite(std::mt19937_64& rng) {
    const int max_field = RealFormat<Real>::max_biased_exponent - 1;
    const int choice = static_cast<int>(rng() % 8);
    const int field = choice < 2   ? 0
                      : choice < 3 ? max_field - static_cast<int>(rng() % 2)
                                   : static_cast<int>(rng() % static_cast<unsigned>(max_field + 1));
    Bits fraction = static_cast<Bits>(rng());
    if constexpr (sizeof(Bits) > 8) fraction = fraction << 64 | rng();
    return static_cast<Bits>(Bits(field) << L::fraction_bits) | (fraction & L::fraction_mask);
  }

  // The exact half-way point between b and its upper neighbour (for the largest
  // finite value: the overflow threshold), to about 90 digits.
  Decimal upper_midpoint(Bits b) {
    const Bits neighbour = (b & L::exponent_mask) == L::exponent_mask - (Bits{1} << L::fraction_bits) &&
                                   (b & L::fraction_mask) == L::fraction_mask
                               ? b - 1
                               : b + 1;
    const __float128 x = widened<Real>(b);
    const __float128 y = widened<Real>(neighbour);
    const __float128 ulp = y > x ? y - x : x - y;
    // binary128 has room for the midpoint of binary32 or binary64 neighbours.
    if constexpr (!std::is_same_v<Real, Binary128>) return printed(x + ulp / 2);
    if (x == 0) return half(printed(ulp));
    return sum(printed(x), half(printed(ulp)));
  }

  std::size_t compared = 0;
};
using RealKinds = ::testing::Types<float, double, Binary128>;
TYPED_TEST_SUITE(Exactness, RealKinds);

// Any count of digits up to the exact limit, at any decimal exponent from below
// half the smallest subnormal to beyond the largest finite value.
TYPED_TEST(Exactness, RandomDigitsOverTheWholeRange) {
  using F = RealFormat<TypeParam>;
  std::mt19937_64 rng(20261214);
  const int n_max = static_cast<int>(exact_digits<TypeParam>);
  const int min_exponent = -(F::exponent_bias + F::precision) * 30103 / 100000 - 3;
  const int max_exponent = (F::exponent_bias + 1) * 30103 / 100000 + 3;
  std::string digits;
  for (int i = 0; i < 400'000; ++i) {
    const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(n_max));
    digits.clear();
    digits += static_cast<char>('1' + rng() % 9);
    for (int k = 1; k < n; ++k) digits += static_cast<char>('0' + rng() % 10);
    const int exponent =
        min_exponent + static_cast<int>(rng() % static_cast<unsigned>(max_exponent - min_exponent));
    std::string text = text_of(digits, exponent);
    if (i % 2) text.insert(0, 1, '-');
    if (!this->agrees(text)) break;
  }
  std::printf("compared %zu inputs\n", this->compared);
}

// Next to the half-way points: the midpoint cut to the exact digit count, and
// one unit of the last digit above and below that.
TYPED_TEST(Exactness, NextToHalfWayPointsAndAtTheEdgesOfTheRange) {
  std::mt19937_64 rng(4);
  const std::size_t n_max = exact_digits<TypeParam>;
  // Printing the exact binary128 midpoints takes most of the time.
  const int rounds = std::is_same_v<TypeParam, Binary128> ? 120'000 : 200'000;
  for (int i = 0; i < rounds && !this->HasFailure(); ++i) {
    const Decimal mid = this->upper_midpoint(this->random_finite(rng));
    // Fewer digits now and then: still near the midpoint for most kinds.
    const std::size_t n = i % 4 == 0 ? n_max - rng() % 8 : n_max;
    const std::string cut = mid.digits.substr(0, std::min(n, mid.digits.size()));
    this->agrees(text_of(cut, mid.exponent));
    if (const std::string up = step_last_digit(cut, 1); up.size() == cut.size()) {
      this->agrees(text_of(up, mid.exponent));
    }
    if (const std::string down = step_last_digit(cut, -1); !down.empty() && down[0] != '0') {
      this->agrees(text_of(down, mid.exponent));
    }
  }
  std::printf("compared %zu inputs\n", this->compared);
}

// Exactly at half-way points, which have few enough digits only near 1: the
// ties go to the even neighbour. The midpoint is (2q+1) * 2^k for the
// significand q of a neighbour, written out exactly by repeated doubling or
// multiplying by 5.
TYPED_TEST(Exactness, ExactlyAtHalfWayPoints) {
  using F = RealFormat<TypeParam>;
  using Bits = typename F::Bits;
  std::mt19937_64 rng(1500);
  const std::size_t n_max = exact_digits<TypeParam>;
  for (int i = 0; i < 200'000 && !this->HasFailure(); ++i) {
    Bits q = static_cast<Bits>(rng());
    if constexpr (sizeof(Bits) > 8) q = q << 64 | rng();
    q = (q & RealLayout<TypeParam>::fraction_mask) | Bits{1} << (F::precision - 1);
    const Bits odd = 2 * q + 1;  // the midpoint's significand, precision + 1 bits
    std::string digits;
    for (Bits v = odd; v != 0; v /= 10) digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
    // Scale by 2^k (k > 0) or by 5^-k with the exponent moved by k (k < 0).
    const int k = static_cast<int>(rng() % 120) - 60;
    const int factor = k >= 0 ? 2 : 5;
    for (int j = 0; j < std::abs(k) && digits.size() <= n_max; ++j) {
      int carry = 0;
      for (std::size_t p = digits.size(); p-- > 0;) {
        const int v = (digits[p] - '0') * factor + carry;
        digits[p] = static_cast<char>('0' + v % 10);
        carry = v / 10;
      }
      if (carry) digits.insert(digits.begin(), static_cast<char>('0' + carry));
    }
    if (digits.size() > n_max) continue;
    const int exponent = std::min(k, 0);
    this->agrees(digits + "e" + std::to_string(exponent));
    this->agrees(step_last_digit(digits, 1) + "e" + std::to_string(exponent));
    this->agrees(step_last_digit(digits, -1) + "e" + std::to_string(exponent));
    if (digits.size() < n_max) this->agrees(digits + "1e" + std::to_string(exponent - 1));
    // Exactly on the half-way point in the kept digits, a nonzero tail beyond
    // them rounds up, as the whole text does.
    this->agrees(digits + "." + std::string(n_max - digits.size() + rng() % 4, '0') + "3e" +
                 std::to_string(exponent));
  }
  std::printf("compared %zu inputs\n", this->compared);
}

// Beyond the exact digits, a digit counts only as zero or nonzero: the result
// is the kept digits' own rounding, except exactly on a rounding boundary,
// where a nonzero tail rounds away from zero.
TYPED_TEST(Exactness, LongInputsTakeLaterDigitsOnlyAsZeroOrNonzero) {
  using test::text_with_tail;
  std::mt19937_64 rng(28);
  const std::size_t n_max = exact_digits<TypeParam>;
  std::size_t differs_from_full_rounding = 0;
  for (int i = 0; i < 20'000 && !this->HasFailure(); ++i) {
    const Decimal mid = this->upper_midpoint(this->random_finite(rng));
    const std::string cut = mid.digits.substr(0, n_max);
    // The midpoint to 90 digits, and the cut followed by zeros and one late digit.
    const std::string& full = mid.digits;
    const bool sticky = full.find_first_not_of('0', n_max) != std::string::npos;
    const std::string late = cut + std::string(rng() % 40, '0') + "7";
    this->agrees(text_of(full, mid.exponent), text_with_tail<TypeParam>(false, cut, mid.exponent, sticky));
    this->agrees(text_of(late, mid.exponent), text_with_tail<TypeParam>(false, cut, mid.exponent, true));
    this->agrees(text_of(cut + std::string(30, '0'), mid.exponent), text_of(cut, mid.exponent));
    if (oracle_bits<TypeParam>(text_of(full, mid.exponent)) !=
        oracle_bits<TypeParam>(text_with_tail<TypeParam>(false, cut, mid.exponent, sticky))) {
      ++differs_from_full_rounding;
    }
  }
  std::printf("compared %zu inputs; on %zu the rule differs from rounding all the digits\n",
              this->compared, differs_from_full_rounding);
}

// All the significant digits of v, exactly.
Decimal exactly_printed(__float128 v) {
  std::vector<char> buffer(13'000);
  quadmath_snprintf(buffer.data(), buffer.size(), "%.12000Qe", v);
  Decimal d = parse_printed(buffer.data());
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

// Every digit count up to the kept digits and beyond them, cut from the exact
// expansions of the largest finite value, the overflow threshold (half a unit
// above it), the smallest subnormal and half of it; each cut, one unit above
// and below in its last digit, each with and without a nonzero tail. The
// expected value is the oracle's for the kept digits, with a tail far below
// them when any later digit is nonzero.
TYPED_TEST(Exactness, EveryDigitCountAroundTheOverflowThresholdAndHalfTheSmallestSubnormal) {
  using F = RealFormat<TypeParam>;
  using Bits = typename F::Bits;
  using L = RealLayout<TypeParam>;
  const std::size_t n_max = exact_digits<TypeParam>;
  const Bits largest = L::exponent_mask - 1;
  const __float128 largest_value = widened<TypeParam>(largest);
  const __float128 ulp = largest_value - widened<TypeParam>(largest - 1);
  const Decimal max = exactly_printed(largest_value);
  const Decimal smallest = exactly_printed(widened<TypeParam>(1));
  const Decimal points[] = {max, sum(max, half(exactly_printed(ulp))), smallest, half(smallest)};
  std::mt19937_64 rng(99);
  int overflows = 0;
  for (const Decimal& point : points) {
    std::vector<std::size_t> counts;
    for (std::size_t n = 1; n <= n_max + 8; ++n) counts.push_back(n);
    counts.push_back(point.digits.size());  // the whole expansion
    for (const std::size_t n : counts) {
      std::string cut = point.digits.substr(0, n);
      cut.resize(n, '0');
      for (const int step : {0, 1, -1}) {
        Decimal value{step == 0 ? cut : step_last_digit(cut, step), point.exponent};
        if (value.digits.size() > cut.size()) ++value.exponent;  // 99..9 + 1
        value = normalized(value);
        if (value.digits.empty()) continue;
        for (const bool tail : {false, true}) {
          std::string digits = value.digits;
          if (tail) digits += std::string(n_max + rng() % 4 - std::min(n_max, digits.size()), '0') + "7";
          const bool negative = rng() % 2 != 0;
          const std::string text = (negative ? "-" : "") + text_of(digits, value.exponent);
          const bool nonzero_beyond = digits.find_first_not_of('0', n_max) != std::string::npos;
          const std::string oracle = test::text_with_tail<TypeParam>(
              negative, digits.substr(0, std::min(n_max, digits.size())), value.exponent, nonzero_beyond);
          if (!this->agrees(text, oracle)) return;
          if ((oracle_bits<TypeParam>(oracle) & ~L::sign_mask) == L::exponent_mask) ++overflows;
        }
      }
    }
  }
  std::printf("compared %zu inputs, %d of them overflow\n", this->compared, overflows);
}

// A tail that the old reading (one more digit 1 after the kept ones) moved
// across a half-way point that the kept digits do not reach.
TEST(ExactnessTail, DoesNotMoveTheKeptDigitsAcrossAHalfWayPoint) {
  float f = 0;
  double d = 0;
  Binary128 q{};
  ASSERT_EQ(decimal::decimal_to_real("7.6422055432194202430513929601e-17", f), Conversion::ok);
  EXPECT_EQ(RealFormat<float>::to_bits(f), oracle_bits<float>("7.64220554321942024305139296e-17"));
  ASSERT_EQ(decimal::decimal_to_real("1.0000000000000185407245112401", d), Conversion::ok);
  EXPECT_EQ(RealFormat<double>::to_bits(d), oracle_bits<double>("1.00000000000001854072451124"));
  ASSERT_EQ(decimal::decimal_to_real("1.0000000000000000000000000000000010592614694129797191801", q),
            Conversion::ok);
  EXPECT_EQ(RealFormat<Binary128>::to_bits(q),
            oracle_bits<Binary128>("1.00000000000000000000000000000000105926146941297971918"));
}

}  // namespace
