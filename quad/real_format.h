// The parameters of the three real kinds (binary32, binary64, binary128), in
// one traits struct per format, so that the ULP routines, the arithmetic of
// arithmetic.h and the conversions in both directions are written once over
// `RealFormat<Real>`.
#pragma once

#include <cstdint>

#include "quad/binary128.h"
#include "quad/bit_cast.h"

namespace quad {

using uint128 = unsigned __int128;

template <class Real>
struct RealFormat;

template <>
struct RealFormat<float> {
  using Bits = std::uint32_t;         // the encoding, and wide enough for the significand
  static constexpr int kind = 4;
  static constexpr int precision = 24;       // significand bits, hidden bit included
  static constexpr int exponent_bits = 8;
  static constexpr int exponent_bias = 127;
  static constexpr int max_biased_exponent = 255;  // infinities and NaNs
  // Significant digits of decimal input that take part in the value exactly;
  // the digits after them count only as zero or nonzero.
  static constexpr int exact_decimal_digits = 27;
  static constexpr Bits to_bits(float v) { return std::bit_cast<Bits>(v); }
  static constexpr float from_bits(Bits b) { return std::bit_cast<float>(b); }
};

template <>
struct RealFormat<double> {
  using Bits = std::uint64_t;
  static constexpr int kind = 8;
  static constexpr int precision = 53;
  static constexpr int exponent_bits = 11;
  static constexpr int exponent_bias = 1023;
  static constexpr int max_biased_exponent = 2047;
  static constexpr int exact_decimal_digits = 27;
  static constexpr Bits to_bits(double v) { return std::bit_cast<Bits>(v); }
  static constexpr double from_bits(Bits b) { return std::bit_cast<double>(b); }
};

template <>
struct RealFormat<Binary128> {
  using Bits = uint128;
  static constexpr int kind = 16;
  static constexpr int precision = 113;
  static constexpr int exponent_bits = 15;
  static constexpr int exponent_bias = 16383;
  static constexpr int max_biased_exponent = 32767;
  static constexpr int exact_decimal_digits = 54;
  static constexpr Bits to_bits(const Binary128& v) { return uint128{v.hi} << 64 | v.lo; }
  static constexpr Binary128 from_bits(Bits b) {
    return {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
  }
};

// Derived quantities, the same for every kind.
template <class Real>
struct RealLayout {
  using F = RealFormat<Real>;
  using Bits = typename F::Bits;
  static constexpr int fraction_bits = F::precision - 1;
  static constexpr int sign_shift = F::exponent_bits + fraction_bits;
  static constexpr Bits sign_mask = Bits{1} << sign_shift;
  static constexpr Bits fraction_mask = (Bits{1} << fraction_bits) - 1;
  static constexpr Bits exponent_mask = Bits{F::max_biased_exponent} << fraction_bits;
  static constexpr Bits quiet_nan = exponent_mask | Bits{1} << (fraction_bits - 1);
};

// Number of significant bits of v; 0 for 0.
constexpr int bit_length(uint128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// Truncation toward zero of a binary32 or binary64 value (exact in double) to
// a 32-bit integer; -2^31 for a NaN, an infinity or a value whose truncation
// lies outside the 32-bit range, as quad::to_int32 does for binary128. The
// test comes before the conversion, which would be undefined for such values.
constexpr std::int32_t truncate_to_int32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace quad
