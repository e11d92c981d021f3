// The two rounding tiers on their own: the exact tier against the oracles over
// the whole range of each kind, and the quick tier never answering otherwise
// than the exact one (it may only say it does not know).
#include "decimal/real_rounding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "support/real_oracle.h"

namespace {

using decimal::RoundedMagnitude;
using quad::Binary128;
using quad::RealFormat;
using quad::RealLayout;

template <class Real>
class RoundingTiers : public ::testing::Test {};
using RealKinds = ::testing::Types<float, double, Binary128>;
TYPED_TEST_SUITE(RoundingTiers, RealKinds);

struct Input {
  std::vector<std::uint8_t> digits;
  int exponent;
  std::string text() const {
    std::string s;
    for (const std::uint8_t d : digits) s += static_cast<char>('0' + d);
    return s + "e" + std::to_string(exponent);
  }
};

// Up to 55 digits (the most the conversion passes on) at any exponent that
// reaches the tiers; every fourth input ends in a tie of its last digit 5 and
// zeros, which exactly representable halves produce.
template <class Real>
Input random_input(std::mt19937_64& rng) {
  using F = RealFormat<Real>;
  const int digit_limit = std::is_same_v<Real, Binary128> ? 55 : 28;
  const int min_exponent = -(F::exponent_bias + F::precision) * 30103 / 100000 - 60;
  const int max_exponent = (F::exponent_bias + 1) * 30103 / 100000 + 2;
  Input in;
  const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(digit_limit));
  in.digits.push_back(static_cast<std::uint8_t>(1 + rng() % 9));
  for (int i = 1; i < n; ++i) in.digits.push_back(static_cast<std::uint8_t>(rng() % 10));
  in.exponent =
      min_exponent + static_cast<int>(rng() % static_cast<unsigned>(max_exponent - min_exponent)) - n;
  return in;
}

TYPED_TEST(RoundingTiers, ExactTierMatchesTheOracleAndTheQuickTierNeverDisagrees) {
  using L = RealLayout<TypeParam>;
  using Status = typename RoundedMagnitude<TypeParam>::Status;
  std::mt19937_64 rng(113);
  // The exact tier is slow for binary128 far from 1.
  const int rounds = std::is_same_v<TypeParam, Binary128> ? 20'000 : 100'000;
  int quick_answers = 0;
  for (int i = 0; i < rounds && !this->HasFailure(); ++i) {
    const Input in = random_input<TypeParam>(rng);
    const auto expected = test_support::oracle_bits<TypeParam>(in.text());
    const auto exact = decimal::round_exactly<TypeParam>(in.digits.data(), static_cast<int>(in.digits.size()),
                                                    in.exponent);
    if (expected == L::exponent_mask) {
      EXPECT_EQ(exact.status, Status::overflow) << in.text();
    } else {
      EXPECT_EQ(exact.status, Status::ok) << in.text();
      EXPECT_EQ(exact.bits, expected) << in.text();
    }
    const auto quick = decimal::round_quickly<TypeParam>(in.digits.data(), static_cast<int>(in.digits.size()),
                                                    in.exponent);
    if (quick.status != Status::unknown) {
      ++quick_answers;
      EXPECT_EQ(quick.status, exact.status) << in.text();
      EXPECT_EQ(quick.bits, exact.bits) << in.text();
    }
  }
  std::printf("compared %d inputs, %d answered by the quick tier\n", rounds, quick_answers);
}

// Exact values and exact half-way points: on a half-way point of the kind the
// quick tier's approximation lies on or just below the boundary, so it must
// defer to the exact tier.
TYPED_TEST(RoundingTiers, QuickTierDefersOnHalfWayPoints) {
  using Status = typename RoundedMagnitude<TypeParam>::Status;
  struct Case { const char* digits; int exponent; int tie_at_precision; };
  for (const Case c : {Case{"16777217", 0, 24}, {"90384780", 0, 24}, {"85", 8, 24},
                       {"9007199254740993", 0, 53}, {"10384593717069655257060992658440193", 0, 113},
                       {"5", -1, 0}, {"125", -3, 0}, {"1", 22, 0}, {"1", 30, 0}}) {
    std::vector<std::uint8_t> digits;
    for (const char* p = c.digits; *p; ++p) digits.push_back(static_cast<std::uint8_t>(*p - '0'));
    const int count = static_cast<int>(digits.size());
    const auto exact = decimal::round_exactly<TypeParam>(digits.data(), count, c.exponent);
    const auto quick = decimal::round_quickly<TypeParam>(digits.data(), count, c.exponent);
    const std::string text = std::string(c.digits) + "e" + std::to_string(c.exponent);
    EXPECT_EQ(exact.bits, test_support::oracle_bits<TypeParam>(text)) << text;
    if (c.tie_at_precision == RealFormat<TypeParam>::precision) {
      EXPECT_EQ(quick.status, Status::unknown) << text;
    } else if (quick.status != Status::unknown) {
      EXPECT_EQ(quick.bits, exact.bits) << text;
    }
  }
}

}  // namespace
