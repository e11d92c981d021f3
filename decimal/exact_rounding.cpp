// The exact tier: digits * 10^exponent as the quotient N / D of two integers
// times a power of two, and the bits of the quotient found one at a time by
// long division.
#include "decimal/big_unsigned.h"
#include "decimal/real_rounding.h"

namespace decimal {

template <class Real>
RoundedMagnitude<Real> round_exactly(const std::uint8_t* digits, int count, int exponent,
                                     bool nonzero_tail) {
  using R = Rounding<Real>;
  using Result = RoundedMagnitude<Real>;
  BigUnsigned numerator;
  for (int i = 0; i < count; ++i) numerator.multiply_add(10, digits[i]);
  BigUnsigned denominator(1);
  // 10^e = 5^e * 2^e: the powers of two go into the binary exponent.
  if (exponent >= 0) {
    numerator.multiply_by_power_of_5(exponent);
  } else {
    denominator.multiply_by_power_of_5(-exponent);
  }
  int shift = numerator.bit_length() - denominator.bit_length();
  if (shift >= 0) {
    denominator.shift_left(shift);
  } else {
    numerator.shift_left(-shift);
  }
  if (compare(numerator, denominator) < 0) {
    numerator.shift_left(1);
    --shift;
  }
  // Now 1 <= numerator / denominator < 2.
  const int binary_exponent = shift + exponent;
  const int kept = R::kept_bits(binary_exponent);
  // Below half the smallest subnormal, even with a nonzero tail.
  if (kept < 0) return {Result::Status::ok, 0};
  typename R::Bits quotient = 0;
  for (int i = 0; i <= kept; ++i) {
    quotient <<= 1;
    if (compare(numerator, denominator) >= 0) {
      numerator.subtract(denominator);
      quotient |= 1;
    }
    numerator.shift_left(1);
  }
  const auto bits = R::pack(binary_exponent, quotient, nonzero_tail || !numerator.is_zero());
  if (!bits) return {Result::Status::overflow, 0};
  return {Result::Status::ok, *bits};
}

template RoundedMagnitude<float> round_exactly<float>(const std::uint8_t*, int, int, bool);
template RoundedMagnitude<double> round_exactly<double>(const std::uint8_t*, int, int, bool);
template RoundedMagnitude<quad::Binary128> round_exactly<quad::Binary128>(const std::uint8_t*, int, int, bool);

}  // namespace decimal
