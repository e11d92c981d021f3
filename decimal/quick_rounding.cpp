// The quick tier: the value digits * 10^exponent approximated from below by a
// 256-bit significand, accurate enough that the rounding to at most 113 bits
// is settled unless the value lies within a few units of the 256-bit
// approximation's last place from a rounding boundary.
//
// Error bound. Every product below keeps the top 256 bits of the 512-bit
// product and drops the rest, so each result is low by a relative amount
// below 2^-255 plus the amounts its operands were low by. 10 is exact; 1/10
// is low by less than 2^-255. So 10^(+-2^i), made by i squarings, is low by
// less than 2^(i+1-255); for |exponent| < 2^13 the value is a product of the
// digits (exact) and at most 13 such powers, low by less than
// 2^(14-255) + 14 * 2^-255 < 2^-239 relative, which is less than 2^18 units
// of the last place of a 256-bit significand. The test below allows 2^32
// (quick_error_bits); a test measures the error of every factor.
#include <array>
#include <bit>

#include "decimal/real_rounding.h"

namespace decimal {

namespace {

using u128 = unsigned __int128;

// m * 2^exponent, m normalized (bit 255 set), limbs least significant first.
struct Wide {
  std::array<std::uint64_t, 4> m{};
  int exponent = 0;
};

constexpr Wide multiply(const Wide& a, const Wide& b) {
  std::array<std::uint64_t, 8> p{};
  for (int i = 0; i < 4; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
      const u128 t = static_cast<u128>(a.m[i]) * b.m[j] + p[i + j] + carry;
      p[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[i + 4] = carry;
  }
  Wide r;
  r.exponent = a.exponent + b.exponent + 256;
  if ((p[7] >> 63) == 0) {  // both factors are at least 2^255: at most one bit to renormalize
    for (int k = 3; k >= 0; --k) r.m[k] = p[k + 4] << 1 | p[k + 3] >> 63;
    --r.exponent;
  } else {
    for (int k = 0; k < 4; ++k) r.m[k] = p[k + 4];
  }
  return r;
}

constexpr int power_count = quick_power_count;  // 10^(+-2^i) for i < 13: exponents below 8192

struct PowerTable {
  std::array<Wide, power_count> positive;  // 10^(2^i)
  std::array<Wide, power_count> negative;  // 10^-(2^i)
};

constexpr PowerTable make_power_table() {
  PowerTable t;
  t.positive[0] = {{0, 0, 0, 0xA000000000000000ull}, -252};  // 10 exactly
  constexpr std::uint64_t c = 0xCCCCCCCCCCCCCCCCull;         // 1.6 * 2^255, rounded down
  t.negative[0] = {{c, c, c, c}, -259};
  for (int i = 1; i < power_count; ++i) {
    t.positive[i] = multiply(t.positive[i - 1], t.positive[i - 1]);
    t.negative[i] = multiply(t.negative[i - 1], t.negative[i - 1]);
  }
  return t;
}

constexpr PowerTable powers = make_power_table();

// Whether bits [low, high) of m are all ones / all zeros.
bool bits_all(const std::array<std::uint64_t, 4>& m, int low, int high, bool ones) {
  for (int limb = 0; limb < 4; ++limb) {
    const int lo = std::max(low - limb * 64, 0);
    const int hi = std::min(high - limb * 64, 64);
    if (lo >= hi) continue;
    const std::uint64_t mask = (hi == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1) &
                               ~((std::uint64_t{1} << lo) - 1);
    if ((m[limb] & mask) != (ones ? mask : 0)) return false;
  }
  return true;
}

}  // namespace

QuickPower quick_power_of_ten(int i, bool negative) {
  const Wide& w = (negative ? powers.negative : powers.positive)[static_cast<std::size_t>(i)];
  return {w.m, w.exponent};
}

template <class Real>
RoundedMagnitude<Real> round_quickly(const std::uint8_t* digits, int count, int exponent) {
  using R = Rounding<Real>;
  using Result = RoundedMagnitude<Real>;
  using Bits = typename R::Bits;
  const Result unknown{Result::Status::unknown, 0};
  if (count > 63 || exponent <= -(1 << power_count) || exponent >= (1 << power_count)) return unknown;

  // The digits as an integer (below 10^63 < 2^210), normalized.
  Wide value;
  for (int i = 0; i < count; ++i) {
    u128 carry = digits[i];
    for (std::uint64_t& limb : value.m) {
      const u128 t = static_cast<u128>(limb) * 10 + carry;
      limb = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
  }
  int leading_zeros = 0;
  for (int k = 3; k >= 0 && value.m[k] == 0; --k) leading_zeros += 64;
  if (leading_zeros == 256) return {Result::Status::ok, 0};
  leading_zeros += std::countl_zero(value.m[3 - leading_zeros / 64]);
  const int limb_shift = leading_zeros / 64;
  const int bit_shift = leading_zeros % 64;
  for (int k = 3; k >= 0; --k) {
    const std::uint64_t hi = k - limb_shift >= 0 ? value.m[k - limb_shift] : 0;
    const std::uint64_t lo = k - limb_shift - 1 >= 0 ? value.m[k - limb_shift - 1] : 0;
    value.m[k] = bit_shift == 0 ? hi : hi << bit_shift | lo >> (64 - bit_shift);
  }
  value.exponent = -leading_zeros;

  const auto& table = exponent >= 0 ? powers.positive : powers.negative;
  const int magnitude = exponent >= 0 ? exponent : -exponent;
  for (int i = 0; i < power_count; ++i) {
    if ((magnitude >> i & 1) != 0) value = multiply(value, table[i]);
  }

  const int binary_exponent = value.exponent + 255;
  const int kept = R::kept_bits(binary_exponent);
  if (kept < -1) return {Result::Status::ok, 0};  // below a quarter of the smallest subnormal
  if (kept < 0) return unknown;
  // The kept bits and the round bit, then the rest below them.
  const u128 top = static_cast<u128>(value.m[3]) << 64 | value.m[2];
  const Bits quotient = static_cast<Bits>(top >> (127 - kept));
  const int rest_bits = 255 - kept;
  bool sticky;
  if ((quotient & 1) != 0) {
    // At or above the midpoint: exactly at it, the true value may be above or on it.
    sticky = !bits_all(value.m, 0, rest_bits, false);
    if (!sticky) return unknown;
  } else {
    // Below the midpoint: the true value may reach it if the gap is within the error.
    if (bits_all(value.m, quick_error_bits, rest_bits, true)) return unknown;
    sticky = true;
  }
  const auto bits = R::pack(binary_exponent, quotient, sticky);
  if (!bits) return {Result::Status::overflow, 0};
  return {Result::Status::ok, *bits};
}

template RoundedMagnitude<float> round_quickly<float>(const std::uint8_t*, int, int);
template RoundedMagnitude<double> round_quickly<double>(const std::uint8_t*, int, int);
template RoundedMagnitude<quad::Binary128> round_quickly<quad::Binary128>(const std::uint8_t*, int,
                                                                          int);

}  // namespace decimal
