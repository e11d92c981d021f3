// E and D fields under every scale factor kP from -d-1 to d+3 and at every
// width around the width the value needs (asterisks included), in the three
// real kinds, against fields built here from the C library's (binary32,
// binary64) and libquadmath's (binary128) digits by the layout rules:
//
//   -d < k <= 0   [-][0].{-k zeros}{d+k digits}, the 0 written when the field
//                 has room, but in the last free position only without a sign
//   1 <= k < d+2  [-]{k digits}.{d-k+1 digits}
//   other k       asterisks (a zero is edited as with k = 0 for every k)
//   exponent      printed e+1-k: "E+dd" up to 99, "+ddd" up to 999, "+dddd"
//                 up to 9999, else asterisks
//
// Values: random ones, exact ties at the last digit that k leaves, and values
// whose rounding carries the printed exponent across 99/100 and 999/1000.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <span>
#include <string>

#include "format/edit.h"
#include "quad/real_format.h"
#include "support/real_oracle.h"

namespace {

using quad::Binary128;
using quad::uint128;

// The value rounded to n >= 1 significant digits by the oracle: the digits
// and the decimal exponent of the first one.
struct OracleDigits {
  std::string digits;
  int exponent = 0;
};

OracleDigits parse(const char* text) {
  OracleDigits o;
  const char* p = text;
  if (*p == '-') ++p;
  for (; *p != 'e'; ++p) {
    if (*p != '.') o.digits += *p;
  }
  o.exponent = std::atoi(p + 1);
  return o;
}
template <class Real>
OracleDigits oracle_digits(const Real& v, int n) {
  return parse(test::oracle_e_text(v, n - 1).c_str());
}

template <class Real>
bool is_zero(const Real& v) {
  using F = quad::RealFormat<Real>;
  return (F::to_bits(v) & ~quad::RealLayout<Real>::sign_mask) == 0;
}
template <class Real>
bool is_negative(const Real& v) {
  using F = quad::RealFormat<Real>;
  return (F::to_bits(v) & quad::RealLayout<Real>::sign_mask) != 0;
}

// "E+dd" up to 99, "+ddd" up to 999, "+dddd" up to 9999; "" beyond.
std::string exponent_field(int p, char letter) {
  const int a = std::abs(p);
  if (a > 9999) return "";
  std::string digits = std::to_string(a);
  digits.insert(0, (a <= 99 ? 2 : a <= 999 ? 3 : 4) - digits.size(), '0');
  return (a <= 99 ? std::string(1, letter) : "") + (p < 0 ? "-" : "+") + digits;
}

// The parts of a field before it is laid out in a width.
struct Parts {
  bool shown = false;  // false: asterisks in every width
  bool optional_zero = false;
  std::string sign, mantissa, exponent;
  int needed() const { return static_cast<int>(sign.size() + mantissa.size() + exponent.size()); }

  // The field of width w.
  std::string field(int w) const {
    if (!shown || needed() > w) return std::string(static_cast<std::size_t>(w), '*');
    const int free = w - needed();
    const bool lead = optional_zero && (free >= 2 || (free == 1 && sign.empty()));
    const std::string text = sign + (lead ? "0" : "") + mantissa + exponent;
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
  }
};

// `digits_of(n)` gives the value's n significant digits.
template <class DigitsOf>
Parts parts(bool zero, bool negative, int d, int k, char letter, DigitsOf digits_of) {
  Parts p;
  if (zero) {
    p.shown = true;
    p.optional_zero = true;
    p.mantissa = "." + std::string(static_cast<std::size_t>(d), '0');
    p.exponent = exponent_field(0, letter);
    return p;
  }
  int n;
  if (-d < k && k <= 0) {
    n = d + k;
  } else if (1 <= k && k < d + 2) {
    n = d + 1;
  } else {
    return p;
  }
  const OracleDigits o = digits_of(n);
  p.exponent = exponent_field(o.exponent + 1 - k, letter);
  if (p.exponent.empty()) return p;
  p.shown = true;
  if (k <= 0) {
    p.mantissa = "." + std::string(static_cast<std::size_t>(-k), '0') + o.digits;
    p.optional_zero = true;
  } else {
    p.mantissa = o.digits.substr(0, static_cast<std::size_t>(k)) + "." + o.digits.substr(static_cast<std::size_t>(k));
  }
  if (negative) p.sign = "-";
  return p;
}

template <class Real>
class ScaleFactors : public ::testing::Test {
 protected:
  using F = quad::RealFormat<Real>;
  using Bits = typename F::Bits;

  // Every k from -d-1 to d+3 and every width from 2 below to 2 above what
  // the model's field needs at its narrowest.
  void check_all(const Real& v, int d, char letter) {
    std::map<int, OracleDigits> cache;
    auto digits_of = [&](int n) {
      auto it = cache.find(n);
      if (it == cache.end()) it = cache.emplace(n, oracle_digits(v, n)).first;
      return it->second;
    };
    for (int k = -d - 1; k <= d + 3; ++k) {
      const Parts model = parts(is_zero(v), is_negative(v), d, k, letter, digits_of);
      const int needed = model.shown ? model.needed() : d + 6;
      for (int w = std::max(1, needed - 2); w <= needed + 2; ++w) {
        const std::string want = model.field(w);
        std::string got(static_cast<std::size_t>(w), '?');
        const bool fitted = format::edit_e(std::span<char>(got.data(), got.size()), format::RealEditing{d, k, letter}, v);
        ++compared;
        if ((got != want || fitted != (want[0] != '*')) && ++mismatches <= 10) {
          ADD_FAILURE() << "E" << w << "." << d << " with " << k << "P of " << digits_of(40).digits << "e"
                        << digits_of(40).exponent << (is_negative(v) ? " (negative)" : "") << ":\n  got  |" << got
                        << "|\n  want |" << want << "|";
        }
      }
    }
  }

  Bits random_bits() { return static_cast<Bits>(uint128{rng()} << 64 | rng()); }
  Real random_finite() {
    using L = quad::RealLayout<Real>;
    for (;;) {
      const Bits b = random_bits();
      if ((b & L::exponent_mask) != L::exponent_mask) return F::from_bits(b);
    }
  }
  int random_d() {
    const int most = std::is_same_v<Real, Binary128> ? 36 : std::is_same_v<Real, double> ? 18 : 9;
    return static_cast<int>(rng() % static_cast<unsigned>(most + 1));
  }

  std::mt19937_64 rng{2026};
  long compared = 0;
  int mismatches = 0;
};

using RealKinds = ::testing::Types<float, double, Binary128>;
TYPED_TEST_SUITE(ScaleFactors, RealKinds);

TYPED_TEST(ScaleFactors, RandomValuesZerosAndTheExtremes) {
  using F = quad::RealFormat<TypeParam>;
  using L = quad::RealLayout<TypeParam>;
  const int values = std::is_same_v<TypeParam, Binary128> ? 600 : 1500;
  for (int i = 0; i < values; ++i) this->check_all(this->random_finite(), this->random_d(), i % 3 ? 'E' : 'D');
  for (const auto b : {typename F::Bits{0}, L::sign_mask, typename F::Bits{1}, L::exponent_mask - 1,
                       L::sign_mask | (L::exponent_mask - 1)}) {
    for (int d = 0; d <= 12; ++d) this->check_all(F::from_bits(b), d, 'E');
  }
  EXPECT_EQ(this->mismatches, 0);
  std::printf("%ld fields compared\n", this->compared);
}

// Exact decimal ties at the last digit a scale factor leaves: an odd X times
// 2^-j has X * 5^j as its digits, ending in 5; with the digit count one less
// than the exact one, k picks d so that the field shows just that many.
TYPED_TEST(ScaleFactors, TiesAtTheLastDigitShown) {
  using F = quad::RealFormat<TypeParam>;
  using L = quad::RealLayout<TypeParam>;
  int ties = 0;
  for (int i = 0; i < 400; ++i) {
    const int width = 1 + static_cast<int>(this->rng() % std::min(30u, static_cast<unsigned>(F::precision)));
    const uint128 x = (uint128{this->rng()} & ((uint128{1} << width) - 1)) | 1 | uint128{1} << (width - 1);
    const int j = 1 + static_cast<int>(this->rng() % 40);
    // x * 2^-j, exact: x has at most 30 bits and the exponent is moderate.
    const int top = width - 1 - j;
    const auto field = static_cast<typename F::Bits>(top + F::exponent_bias);
    const auto fraction = static_cast<typename F::Bits>((x << (L::fraction_bits - (width - 1))) & L::fraction_mask);
    TypeParam v = F::from_bits(field << L::fraction_bits | fraction);
    if (i % 2) v = F::from_bits(F::to_bits(v) | L::sign_mask);
    // The exact digit count: the digits of x * 5^j.
    const OracleDigits exact = oracle_digits(v, 60);
    const int count = static_cast<int>(exact.digits.find_last_not_of('0')) + 1;
    const int n = count - 1;  // a tie at n digits
    if (n < 1) continue;
    // n = d + k for k <= 0, n = d + 1 for k >= 1.
    for (int k = -3; k <= 4; ++k) {
      const int d = k <= 0 ? n - k : n - 1;
      if (d < 0 || !(k <= 0 ? -d < k : k < d + 2)) continue;
      this->check_all(v, d, 'E');
      ++ties;
    }
  }
  EXPECT_EQ(this->mismatches, 0);
  std::printf("%d ties, %ld fields compared\n", ties, this->compared);
}

// Values just below 10^m, which round up to 1 followed by zeros: under kP the
// printed exponent m - k + (0 or 1) steps across 99/100 and 999/1000 (either
// sign) for the k that puts it there, and across 9/10 and 38/39 in every kind.
TYPED_TEST(ScaleFactors, CarriesAcrossTheExponentForms) {
  using F = quad::RealFormat<TypeParam>;
  int values = 0;
  for (const int boundary : {9, 10, 38, 99, 100, 999, 1000, 9999}) {
    for (const int sign : {1, -1}) {
      for (int k = -4; k <= 5; ++k) {
        const int printed = sign * boundary;
        const int m = printed - 1 + k;  // the first digit's exponent once rounded up
        if (m > F::exponent_bias * 30103 / 100000 || m < -(F::exponent_bias + F::precision) * 30103 / 100000 + 1) {
          continue;
        }
        char text[40];
        std::snprintf(text, sizeof text, "1e%d", m);
        TypeParam v;
        if constexpr (std::is_same_v<TypeParam, Binary128>) {
          v = std::bit_cast<Binary128>(strtoflt128(text, nullptr));
        } else if constexpr (std::is_same_v<TypeParam, double>) {
          v = std::strtod(text, nullptr);
        } else {
          v = std::strtof(text, nullptr);
        }
        // The nearest value to 10^m and its neighbours below and above.
        const auto bits = F::to_bits(v);
        for (int step = -3; step <= 2; ++step) {
          const TypeParam near = F::from_bits(bits + static_cast<typename F::Bits>(step));
          for (const int d : {1, 2, 5, this->random_d()}) this->check_all(near, d, 'D');
          ++values;
        }
      }
    }
  }
  EXPECT_GT(values, 0);
  EXPECT_EQ(this->mismatches, 0);
  std::printf("%d values, %ld fields compared\n", values, this->compared);
}

}  // namespace
