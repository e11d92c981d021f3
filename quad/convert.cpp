// Binary128 to a 32-bit integer by truncation, and the exponent of a value.
#include <climits>

#include "quad/round_pack.h"

namespace quad {

using namespace detail;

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
