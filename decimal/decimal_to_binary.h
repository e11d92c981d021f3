// Decimal text to binary: the conversions that console input uses for a
// numeric token, to a 32-bit integer and to the three real kinds.
//
// Reals are correctly rounded (nearest, ties to even) from the first 27
// significant digits (54 for binary128) taken exactly; the rest counts only as
// zero or nonzero, and a nonzero rest only moves a value that lies exactly on
// a rounding boundary (a half-way point, the overflow threshold, half the
// smallest subnormal) away from zero; gradual underflow; a zero keeps the sign of the input.
// An exponent of more than six significant digits is out of range: zero when
// negative, otherwise overflow (even for a zero mantissa). Texts of any length
// are read in linear time.
#pragma once

#include <cstdint>
#include <string_view>

#include "quad/binary128.h"

namespace decimal {

enum class Conversion {
  ok,
  invalid,   // the text is not a number of the required form
  overflow,  // the magnitude exceeds the largest finite value (or the 32-bit range)
};

// Leading blanks, an optional sign, decimal digits, nothing else.
Conversion decimal_to_int32(std::string_view text, std::int32_t& value);

// Mantissa, optional exponent (letter E, D or Q, or a bare sign), Inf, Infinity, NaN.
Conversion decimal_to_real(std::string_view text, float& value);
Conversion decimal_to_real(std::string_view text, double& value);
Conversion decimal_to_real(std::string_view text, quad::Binary128& value);

}  // namespace decimal
