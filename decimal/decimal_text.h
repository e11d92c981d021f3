// Internal to decimal/ (its tests use it too); other folders use decimal's public headers.
// Scanning the text of a real number: sign, significant digits, decimal
// exponent, or one of the words Inf, Infinity and NaN. Only the syntax is
// checked here; the value is formed by the conversion in decimal_to_binary.
//
// The scan runs in one pass over text of any length: only the first
// `max_digits` significant digits are kept, every further digit only as
// "some later digit is nonzero", and positions are counted in 64 bits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "decimal/decimal_to_binary.h"

namespace decimal {

struct DecimalText {
  static constexpr int digit_capacity = 64;
  enum class Kind { finite, infinity, nan };

  Kind kind = Kind::finite;
  bool negative = false;
  bool plus_sign = false;  // an explicit "+": clears the sign bit of a NaN
  // The value is 0.d1 d2 ... dn (then a nonzero digit if `sticky`) * 10^point.
  // digits[0] is nonzero; no significant digit at all means zero.
  std::array<std::uint8_t, digit_capacity> digits{};
  int digit_count = 0;
  bool sticky = false;
  std::int64_t point = 0;
  // The exponent had more than six significant digits.
  bool exponent_too_large = false;
  bool exponent_too_small = false;
};

// Leaves `out` filled and returns ok, or returns invalid. max_digits <= 63.
Conversion scan_decimal(std::string_view text, int max_digits, DecimalText& out);

}  // namespace decimal
