// Internal to decimal/ (its tests use it too); other folders use decimal's public headers.
// Rounding a positive decimal value digits * 10^exponent to a real kind, to
// nearest with ties to even, in two tiers over the same format parameters:
//
//   round_quickly  a 256-bit approximation of the value with a proven error
//                  bound; it answers only when no rounding boundary lies
//                  within that bound, and says `unknown` otherwise.
//   round_exactly  big-integer long division: always answers, slower for
//                  large exponents.
//
// Both take the significant digits (at most 63, the first nonzero) as values
// 0-9 and an exponent within about +-6000, which the caller ensures by
// settling values far outside a kind's range beforehand. round_exactly also
// takes `nonzero_tail`: the value is then a little above digits * 10^exponent
// (by less than any amount), which matters only exactly on a rounding
// boundary. round_quickly never answers for a value that may lie exactly on
// one, so its answer holds with or without such a tail.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "quad/real_format.h"

namespace decimal {

template <class Real>
struct Rounding {
  using F = quad::RealFormat<Real>;
  using Bits = typename F::Bits;
  static constexpr int precision = F::precision;
  static constexpr int max_exponent = F::exponent_bias;      // of the largest finite value
  static constexpr int min_exponent = 1 - F::exponent_bias;  // of the smallest normal value

  // The significand bits kept for a value whose leading bit has weight 2^exponent:
  // all of them for a normal value, fewer below the normal range, negative when
  // the value is below half the smallest subnormal.
  static constexpr int kept_bits(int exponent) {
    return exponent >= min_exponent ? precision : precision - (min_exponent - exponent);
  }

  // `quotient` holds the kept bits of the value followed by one more (the
  // round bit), `sticky` whether anything nonzero lies below. The encoding of
  // the magnitude rounded to nearest, ties to even, or nothing on overflow.
  static std::optional<Bits> pack(int exponent, Bits quotient, bool sticky) {
    const Bits significand = quotient >> 1;
    const bool round_bit = (quotient & 1) != 0;
    // A normal significand carries its leading bit, which adds one to the
    // exponent field; a carry out of rounding moves into the exponent the same way.
    Bits bits = exponent >= min_exponent
                    ? (static_cast<Bits>(exponent + F::exponent_bias - 1) << (precision - 1)) +
                          significand
                    : significand;
    if (round_bit && (sticky || (significand & 1) != 0)) ++bits;
    if ((bits >> (precision - 1)) >= static_cast<Bits>(F::max_biased_exponent)) return std::nullopt;
    return bits;
  }
};

// The quick tier's parts, for tests of its error bound: its factor 10^(2^i)
// or 10^-(2^i) for i < quick_power_count, a 256-bit significand (limbs least
// significant first, bit 255 set) times 2^exponent, below the exact power;
// and the margin: within 2^quick_error_bits units of the last of 256 places
// below a rounding boundary it says `unknown`.
inline constexpr int quick_power_count = 13;
inline constexpr int quick_error_bits = 32;
struct QuickPower {
  std::array<std::uint64_t, 4> significand;
  int exponent;
};
QuickPower quick_power_of_ten(int i, bool negative);

template <class Real>
struct RoundedMagnitude {
  enum class Status { ok, overflow, unknown };
  Status status;
  typename quad::RealFormat<Real>::Bits bits;  // the encoding of the magnitude when ok
};

// Explicitly instantiated for float, double and quad::Binary128.
template <class Real>
RoundedMagnitude<Real> round_exactly(const std::uint8_t* digits, int count, int exponent,
                                     bool nonzero_tail = false);
template <class Real>
RoundedMagnitude<Real> round_quickly(const std::uint8_t* digits, int count, int exponent);

}  // namespace decimal
