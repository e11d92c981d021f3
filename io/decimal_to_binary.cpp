#include "io/decimal_to_binary.h"

#include <optional>

#include "io/big_unsigned.h"
#include "io/decimal_text.h"
#include "quad/real_format.h"

namespace io {

namespace {

// How many significant digits of the input take part in a real value exactly.
template <class Real>
constexpr int exact_decimal_digits = 27;
template <>
constexpr int exact_decimal_digits<quad::Binary128> = 54;

// The rounding of a positive value to the kind: the parameters it needs and the
// packing of a rounded significand into the encoding.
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

// Exact rounding of digits * 10^exponent (digits > 0) with big integers: the
// value is the quotient N / D of two integers times a power of two, and the
// bits of the quotient are found one at a time by long division.
template <class Real>
std::optional<typename Rounding<Real>::Bits> round_exactly(const BigUnsigned& digits,
                                                           int exponent) {
  using R = Rounding<Real>;
  BigUnsigned numerator = digits;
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
  if (kept < 0) return typename R::Bits{0};
  typename R::Bits quotient = 0;
  for (int i = 0; i <= kept; ++i) {
    quotient <<= 1;
    if (compare(numerator, denominator) >= 0) {
      numerator.subtract(denominator);
      quotient |= 1;
    }
    numerator.shift_left(1);
  }
  return R::pack(binary_exponent, quotient, !numerator.is_zero());
}

template <class Real>
Conversion convert(std::string_view text, Real& value) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  using R = Rounding<Real>;
  using Bits = typename F::Bits;

  DecimalText decimal;
  if (scan_decimal(text, exact_decimal_digits<Real>, decimal) != Conversion::ok) {
    return Conversion::invalid;
  }
  const Bits sign = decimal.negative ? L::sign_mask : Bits{0};
  switch (decimal.kind) {
    case DecimalText::Kind::infinity:
      value = F::from_bits(sign | L::exponent_mask);
      return Conversion::ok;
    case DecimalText::Kind::nan:
      value = F::from_bits((decimal.plus_sign ? Bits{0} : L::sign_mask) | L::quiet_nan);
      return Conversion::ok;
    case DecimalText::Kind::finite:
      break;
  }
  if (decimal.exponent_too_large) return Conversion::overflow;
  const std::int64_t point = decimal.point;
  if (decimal.exponent_too_small || decimal.digit_count == 0 ||
      3 * point <= R::min_exponent - R::precision) {
    // Below 10^point <= 2^(3 point): less than half the smallest subnormal.
    value = F::from_bits(sign);
    return Conversion::ok;
  }
  if (3 * (point - 1) >= R::max_exponent + 1) {
    // At least 10^(point-1) >= 2^(3 (point-1)): beyond the largest finite value.
    return Conversion::overflow;
  }

  // The digits as an integer, the nonzero digits beyond the kept ones as one
  // more digit 1.
  BigUnsigned digits;
  for (int i = 0; i < decimal.digit_count; ++i) {
    digits.multiply_add(10, decimal.digits[static_cast<std::size_t>(i)]);
  }
  int count = decimal.digit_count;
  if (decimal.sticky) {
    digits.multiply_add(10, 1);
    ++count;
  }
  const int exponent = static_cast<int>(point) - count;

  const std::optional<Bits> magnitude = round_exactly<Real>(digits, exponent);
  if (!magnitude) return Conversion::overflow;
  value = F::from_bits(sign | *magnitude);
  return Conversion::ok;
}

}  // namespace

Conversion decimal_to_int32(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return Conversion::invalid;
  // The magnitude stops growing once it is out of range, so that any number
  // of digits is read without overflow.
  constexpr std::int64_t limit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return Conversion::invalid;
    if (magnitude <= limit) magnitude = magnitude * 10 + (c - '0');
  }
  if (magnitude > (negative ? limit : limit - 1)) return Conversion::overflow;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return Conversion::ok;
}

Conversion decimal_to_real(std::string_view text, float& value) { return convert(text, value); }
Conversion decimal_to_real(std::string_view text, double& value) { return convert(text, value); }
Conversion decimal_to_real(std::string_view text, quad::Binary128& value) {
  return convert(text, value);
}

}  // namespace io
