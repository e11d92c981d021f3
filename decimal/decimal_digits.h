// Decimal digits of a binary floating-point value, exact.
//
// A value of any real kind is first unpacked into class, sign and
// significand * 2^exponent. Its magnitude is then rounded to n significant
// decimal digits, to nearest with ties to even, and given as n digit
// characters and the decimal exponent of the first digit
// (value = d.ddd... * 10^exponent).
//
// `decimal_digits` is the fast conversion: fixed-width approximations of the
// scaled value, falling back to `reference_decimal_digits` (exact big-number
// scaling, simple and slow) whenever the rounding decision is not certain.
#pragma once

#include <algorithm>
#include <cstdint>

#include "quad/binary128.h"
#include "quad/real_format.h"

namespace decimal {

using quad::uint128;

struct BinaryValue {
  enum class Class : std::uint8_t { zero, finite, infinity, nan };
  Class kind = Class::zero;
  bool negative = false;   // the sign bit (also of zeros and NaNs)
  uint128 significand = 0; // finite: nonzero, value = significand * 2^exponent
  int exponent = 0;
};

// Inline: editing unpacks every value it edits, a few instructions each.
namespace detail {
template <class Real>
inline BinaryValue unpack_bits(typename quad::RealFormat<Real>::Bits bits) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  BinaryValue v;
  v.negative = (bits & L::sign_mask) != 0;
  const int biased = static_cast<int>((bits & L::exponent_mask) >> L::fraction_bits);
  const uint128 fraction = bits & L::fraction_mask;
  if (biased == F::max_biased_exponent) {
    v.kind = fraction == 0 ? BinaryValue::Class::infinity : BinaryValue::Class::nan;
  } else if (biased == 0 && fraction == 0) {
    v.kind = BinaryValue::Class::zero;
  } else {
    v.kind = BinaryValue::Class::finite;
    // Subnormals share the exponent of the smallest normal, without the hidden bit.
    v.significand = biased == 0 ? fraction : fraction | uint128{1} << L::fraction_bits;
    v.exponent = std::max(biased, 1) - F::exponent_bias - L::fraction_bits;
  }
  return v;
}
}  // namespace detail

inline BinaryValue unpack(float value) {
  return detail::unpack_bits<float>(quad::RealFormat<float>::to_bits(value));
}
inline BinaryValue unpack(double value) {
  return detail::unpack_bits<double>(quad::RealFormat<double>::to_bits(value));
}
inline BinaryValue unpack(const quad::Binary128& value) {
  return detail::unpack_bits<quad::Binary128>(quad::RealFormat<quad::Binary128>::to_bits(value));
}

// significand * 2^exponent (significand != 0) rounded to n >= 1 significant
// digits: writes n characters '0'-'9' to `digits` and returns the decimal
// exponent of the first one.
int decimal_digits(uint128 significand, int exponent, int n, char* digits);
int reference_decimal_digits(uint128 significand, int exponent, int n, char* digits);

// The 8 decimal digits of v < 10^8, leading zeros included, to `out`.
void write_eight_digits(std::uint32_t v, char* out);

// floor(x * log10(2)), exact for |x| <= 20000.
constexpr int floor_log10_pow2(int x) {
  // log10(2) * 2^32, rounded; the product's error stays far below the
  // distance of x * log10(2) from the nearest integer in this range.
  return static_cast<int>((static_cast<std::int64_t>(x) * 1292913986) >> 32);
}

using quad::bit_length;

}  // namespace decimal
