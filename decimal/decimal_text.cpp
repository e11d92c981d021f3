/*
 * Scans a real number's text in one pass: an optional sign, then either a whole-word Inf, Infinity
 * or NaN, or mantissa digits with an optional exponent. Results accumulate into a freshly reset
 * DecimalText, whose point absorbs both the digit position and the exponent.
 */
#include "decimal/decimal_text.h"

#include "decimal/ascii.h"

namespace decimal {

namespace {

constexpr int max_exponent_digits = 6;

}  // namespace

Conversion scan_decimal(std::string_view text, int max_digits, DecimalText& out) {
  out = DecimalText{};
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    out.negative = text[i] == '-';
    out.plus_sign = text[i] == '+';
    ++i;
  }

  if (i < n && (lower(text[i]) == 'i' || lower(text[i]) == 'n')) {
    const std::string_view word = text.substr(i);
    // The word must fill the rest of the text, so "infx" is invalid.
    if (equal_ignoring_case(word, "inf") || equal_ignoring_case(word, "infinity")) {
      out.kind = DecimalText::Kind::infinity;
      return Conversion::ok;
    }
    if (equal_ignoring_case(word, "nan")) {
      out.kind = DecimalText::Kind::nan;
      return Conversion::ok;
    }
    return Conversion::invalid;
  }

  // Mantissa. `point` counts the significant digits before the decimal point,
  // or minus the zeros between the point and the first significant digit.
  bool any_digit = false;
  bool after_point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (after_point) return Conversion::invalid;
      after_point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    const auto d = static_cast<std::uint8_t>(c - '0');
    const bool significant = out.digit_count > 0 || out.sticky || d != 0;
    if (!significant) {
      // Example: "0.005" gives point -2 and digits {5}, the value 0.5 * 10^-2.
      if (after_point) --out.point;
      continue;
    }
    if (!after_point) ++out.point;
    // Digits past max_digits still count in point, but otherwise they are only remembered through
    // sticky.
    if (out.digit_count < max_digits) {
      out.digits[static_cast<std::size_t>(out.digit_count++)] = d;
    } else if (d != 0) {
      out.sticky = true;
    }
  }
  if (!any_digit) return Conversion::invalid;

  // Exponent: a letter with an optional signed number, or a sign and digits.
  if (i < n) {
    const char c = lower(text[i]);
    bool digits_required = false;
    bool exponent_negative = false;
    // After a letter, the sign and digits are optional; after a bare sign, as in "1.5-3", digits
    // are required.
    if (c == 'e' || c == 'd' || c == 'q') {
      ++i;
      if (i < n && (text[i] == '+' || text[i] == '-')) {
        exponent_negative = text[i] == '-';
        digits_required = true;
        ++i;
      }
    } else if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      digits_required = true;
      ++i;
    } else {
      return Conversion::invalid;
    }
    std::int64_t exponent = 0;
    int significant_digits = 0;
    bool any_exponent_digit = false;
    for (; i < n && is_digit(text[i]); ++i) {
      any_exponent_digit = true;
      const int d = text[i] - '0';
      // Leading zeros of the exponent do not count toward the six-digit limit.
      if (significant_digits == 0 && d == 0) continue;
      if (++significant_digits <= max_exponent_digits) exponent = exponent * 10 + d;
    }
    // Any character left after the exponent makes the whole text invalid.
    if (i != n || (digits_required && !any_exponent_digit)) return Conversion::invalid;
    if (significant_digits > max_exponent_digits) {
      (exponent_negative ? out.exponent_too_small : out.exponent_too_large) = true;
    } else {
      // With at most six digits, the exponent added here is below 10^6.
      out.point += exponent_negative ? -exponent : exponent;
    }
  }
  return Conversion::ok;
}

}  // namespace decimal
