#include "decimal/decimal_to_binary.h"

#include "decimal/decimal_text.h"
#include "decimal/real_rounding.h"
#include "quad/real_format.h"

namespace decimal {

namespace {

template <class Real>
Conversion convert(std::string_view text, Real& value) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  using R = Rounding<Real>;
  using Bits = typename F::Bits;

  DecimalText decimal;
  if (scan_decimal(text, F::exact_decimal_digits, decimal) != Conversion::ok) {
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

  // Nonzero digits beyond the kept ones add less than any amount to the kept
  // value: they change the result only where the kept digits lie exactly on
  // a rounding boundary, which the quick tier never settles.
  const int count = decimal.digit_count;
  const int exponent = static_cast<int>(point) - count;

  RoundedMagnitude<Real> magnitude = round_quickly<Real>(decimal.digits.data(), count, exponent);
  if (magnitude.status == RoundedMagnitude<Real>::Status::unknown) {
    magnitude = round_exactly<Real>(decimal.digits.data(), count, exponent, decimal.sticky);
  }
  if (magnitude.status == RoundedMagnitude<Real>::Status::overflow) return Conversion::overflow;
  value = F::from_bits(sign | magnitude.bits);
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

}  // namespace decimal
