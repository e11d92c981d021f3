// Binary128 comparisons: quiet equality, its negation, ordered greater-than.
#include "quad/round_pack.h"

namespace quad {

using namespace detail;

// NaNs aside, values are equal only when their bits match, with one exception: +0 and -0 have
// different bits but count as equal.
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
  // With opposite signs, a is greater only when it is the positive one and not both are zeros, so
  // +0 > -0 gives 0.
  if (sign_of(a) != sign_of(b)) return !sign_of(a) && (magnitude_a | magnitude_b) != 0 ? 1 : 0;
  // With equal signs, the magnitude bits order like the values, infinities included, and that
  // order reverses for negatives.
  return (sign_of(a) ? magnitude_a < magnitude_b : magnitude_a > magnitude_b) ? 1 : 0;
}

}  // namespace quad
