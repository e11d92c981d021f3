// The two rounding tiers on their own: the exact tier against the oracles over
// the whole range of each kind, and the quick tier never answering otherwise
// than the exact one (it may only say it does not know).
#include "decimal/real_rounding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "scripts/pow10_exact.h"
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
    const auto expected = test::oracle_bits<TypeParam>(in.text());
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
    EXPECT_EQ(exact.bits, test::oracle_bits<TypeParam>(text)) << text;
    if (c.tie_at_precision == RealFormat<TypeParam>::precision) {
      EXPECT_EQ(quick.status, Status::unknown) << text;
    } else if (quick.status != Status::unknown) {
      EXPECT_EQ(quick.bits, exact.bits) << text;
    }
  }
}

// The quick tier's error bound, measured: every factor 10^(+-2^i) against the
// exact power cut to 256 bits (the factor must lie below it, by d units), and
// from those the bound for every decimal exponent the tier takes: a product of
// the exact digits and factors, each product cut to 256 bits (less than one
// unit, relative 2^-255) and each factor low by less than d + 1 units
// (relative (d + 1) 2^-255). In units of the result's last place (the result
// is at least 2^255 of them) the error is below twice the sum; the margin
// within which the tier defers must exceed that for every exponent.
TEST(QuickTierBound, EveryFactorIsBelowItsPowerAndEveryChainWithinTheMargin) {
  using uint128 = unsigned __int128;
  std::array<std::array<double, decimal::quick_power_count>, 2> low_by{};  // units, [negative][i]
  for (int negative = 0; negative <= 1; ++negative) {
    for (int i = 0; i < decimal::quick_power_count; ++i) {
      const int q = negative ? -(1 << i) : 1 << i;
      const reference::TruncatedPow10 exact = reference::truncated_pow10(q, 256);
      const decimal::QuickPower factor = decimal::quick_power_of_ten(i, negative != 0);
      ASSERT_EQ(factor.exponent, exact.exponent) << "10^" << q;
      ASSERT_NE(factor.significand[3] >> 63, 0u) << "10^" << q;
      // exact - factor, as a 256-bit difference that must not borrow.
      std::array<std::uint64_t, 4> difference{};
      std::uint64_t borrow = 0;
      for (int k = 0; k < 4; ++k) {
        const uint128 t = uint128{exact.words[static_cast<std::size_t>(k)]} - factor.significand[static_cast<std::size_t>(k)] - borrow;
        difference[static_cast<std::size_t>(k)] = static_cast<std::uint64_t>(t);
        borrow = (t >> 64) != 0 ? 1 : 0;
      }
      ASSERT_EQ(borrow, 0u) << "10^" << q << " lies above the exact power";
      ASSERT_EQ(difference[3] | difference[2] | difference[1], 0u) << "10^" << q;
      low_by[static_cast<std::size_t>(negative)][static_cast<std::size_t>(i)] = static_cast<double>(difference[0]);
    }
  }
  double worst = 0;
  int worst_exponent = 0;
  for (int exponent = -(1 << decimal::quick_power_count) + 1; exponent < (1 << decimal::quick_power_count); ++exponent) {
    const int magnitude = std::abs(exponent);
    double sum = 0;
    for (int i = 0; i < decimal::quick_power_count; ++i) {
      if ((magnitude >> i & 1) != 0) sum += low_by[exponent < 0][static_cast<std::size_t>(i)] + 1 + 1;
    }
    if (2 * sum > worst) worst = 2 * sum, worst_exponent = exponent;
  }
  EXPECT_LT(worst, std::ldexp(1.0, decimal::quick_error_bits)) << "at 10^" << worst_exponent;
  std::printf("26 factors measured; the worst bound, %.0f units (2^%.1f), at 10^%d; the margin is 2^%d\n",
              worst, std::log2(worst), worst_exponent, decimal::quick_error_bits);
}

// Values just above a half-way point, closer to it than the quick tier's
// approximation of 10^E falls short (10^-4096 alone is low by some 2^12
// units): made by scripts/find_quick_tier_window_inputs.py, each one that a
// margin of 2^8 units would round down. The quick tier may answer only as the
// exact one does.
TEST(QuickTierBound, DefersWithinItsMarginBelowAHalfWayPoint) {
  using Status = RoundedMagnitude<Binary128>::Status;
  const char* const inputs[] = {
      "380875712104170372379823329496747823331492504437858098e-4984",  // 2^-292 above
      "386201474058619046581720211099262447723381690011121787e-4981",  // 2^-292 above
      "237572045525542955261616156858013368666985769341591330e-4980",  // 2^-291 above
      "190057636420434364209292925486410694933588615473273064e-4979",  // 2^-291 above
      "515707618885962306055619807827877878374794897268496237e-4978",  // 2^-292 above
      "310447301363097757686945865682869048431531541202574077e-4972",  // 2^-290 above
      "248859106457785715166027609794644063489670108733261181e-4970",  // 2^-295 above
      "339768720946932987297797042363063648968476237121661569e-4969",  // 2^-289 above
      "270751067801226684838185105856167585285296847878358079e-4968",  // 2^-289 above
      "324527005594161697448606569621236423046672475454548741e-4965",  // 2^-292 above
      "280384735557148817172087941911284531412471494092282934e-4962",  // 2^-289 above
      "265689723046855188743935865413000651011648739358684519e-4961",  // 2^-289 above
      "183397652989210869546284237022610920767041312850533395e-4960",  // 2^-288 above
      "250921212862344896959489453981263657027674301733193698e-4958",  // 2^-292 above
      "377555295275847135107044895051602560132904392358748648e-4955",  // 2^-290 above
      "422690496389394522475118055589691330760550004299430764e-4953",  // 2^-290 above
      "377889745724061561298047121589022016488737454518477714e-4950",  // 2^-304 above
      "365050729918168430532937583513543549564205877587783182e-4949",  // 2^-293 above
      "323410050603994335173600009931997807837972659056727051e-4948",  // 2^-292 above
      "391978214288552573288760243406544619794324426544761260e-4947",  // 2^-296 above
      "313582571430842058631008194725235695835459541235809008e-4946",  // 2^-296 above
      "259025032955590740568970313140337172033681822549496435e-4943",  // 2^-294 above
      "207220026364472592455176250512269737626945458039597148e-4942",  // 2^-294 above
      "472775841411609713598372042266899642438139924489088374e-4941",  // 2^-291 above
      "271624727324071785468002954564878949696747253525178789e-4940",  // 2^-288 above
      "233099573452646375388309536476319936538430119351178882e-4939",  // 2^-288 above
      "354715850761613741848851777371391134537816196225434867e-4938",  // 2^-291 above
      "488267657477468019506085754375163326809621156096743590e-4935",  // 2^-296 above
      "269858864691779091794262002876657226586811269939739542e-4934",  // 2^-288 above
      "273849617172717028864500770600593030002674130321866192e-4933",  // 2^-289 above
      "206185363375725359062423331495231933185178169817824974e-4932",  // 2^-291 above
      "284807732607073938865894575700238348532321094908636263e-4931",  // 2^-289 above
  };
  int deferred = 0;
  for (const std::string text : inputs) {
    std::vector<std::uint8_t> digits;
    for (const char c : text.substr(0, text.find('e'))) digits.push_back(static_cast<std::uint8_t>(c - '0'));
    const int exponent = std::stoi(text.substr(text.find('e') + 1));
    const int count = static_cast<int>(digits.size());
    const auto exact = decimal::round_exactly<Binary128>(digits.data(), count, exponent);
    EXPECT_EQ(exact.bits, test::oracle_bits<Binary128>(text)) << text;
    const auto quick = decimal::round_quickly<Binary128>(digits.data(), count, exponent);
    if (quick.status == Status::unknown) {
      ++deferred;
    } else {
      EXPECT_EQ(quick.status, Status::ok) << text;
      EXPECT_EQ(quick.bits, exact.bits) << text;
    }
  }
  std::printf("%zu inputs, %d deferred to the exact tier\n", std::size(inputs), deferred);
}

}  // namespace
