// Binary128 comparisons (quiet equality, its negation, ordered greater-than),
// conversion to a 32-bit integer by truncation, and the exponent.
#include <climits>

#include "quad/round_pack.h"

namespace quad {

using namespace detail;

std::int32_t eq(const Binary128& a, const Binary128& b) {
  if (is_nan(a) || is_nan(b)) return 0;
  if ((magnitude_bits(a) | magnitude_bits(b)) == 0) return 1;  // +0 = -0
  return same_bits(a, b) ? 1 : 0;
}

std::int32_t ne(const Binary128& a, const Binary128& b) { return 1 - eq(a, b); }

std::int32_t gt(const Binary128& a, const Binary128& b) {
  if (is_nan(a) || is_nan(b)) return 0;
  const uint128 magnitude_a = magnitude_bits(a);
  const uint128 magnitude_b = magnitude_bits(b);
  if (sign_of(a) != sign_of(b)) return !sign_of(a) && (magnitude_a | magnitude_b) != 0 ? 1 : 0;
  return (sign_of(a) ? magnitude_a < magnitude_b : magnitude_a > magnitude_b) ? 1 : 0;
}

std::int32_t to_int32(const Binary128& a) {
  const std::int32_t field = field_of(a);
  if (field < kBias) return 0;                      // |a| < 1, zeros and subnormals included
  if (field >= kBias + 31) return INT32_MIN;        // |a| >= 2^31, infinities and NaNs
  const auto magnitude =
      static_cast<std::int32_t>((fraction_of(a) | kHiddenBit) >> (kBias + kFractionBits - field));
  return sign_of(a) ? -magnitude : magnitude;
}

std::int32_t exponent(const Binary128& a) {
  const std::int32_t field = field_of(a);
  if (field == kMaxField) return 0;
  if (field != 0) return field - (kBias - 1);
  const uint128 fraction = fraction_of(a);
  if (fraction == 0) return 0;
  // fraction * 2^-16494 with the fraction's leading bit at 127 - leading_zeros
  return 128 - leading_zeros(fraction) - 16494;
}

}  // namespace quad
