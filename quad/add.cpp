// Binary128 addition and subtraction, round to nearest even.
#include <utility>

#include "quad/round_pack.h"

namespace quad {
namespace {

using namespace detail;

// The working significand of a finite operand (hidden bit at 126) and the
// exponent field it is scaled by; a subnormal counts as field 1 without the
// hidden bit.
inline uint128 working_significand(std::int32_t& field, const Binary128& a) {
  const uint128 fraction = fraction_of(a);
  if (field == 0) {
    field = 1;
    return fraction << 14;
  }
  return (fraction | kHiddenBit) << 14;
}

// |a| + |b| with the given sign; a and b finite.
Binary128 add_magnitudes(const Binary128& a, const Binary128& b, bool sign) {
  std::int32_t field_a = field_of(a);
  std::int32_t field_b = field_of(b);
  if ((field_a | field_b) == 0) {
    // Two subnormals or zeros: the sum is exact, and a carry into bit 112
    // makes it the smallest normal by itself.
    return pack(sign, 0, fraction_of(a) + fraction_of(b));
  }
  uint128 sig_a = working_significand(field_a, a);
  uint128 sig_b = working_significand(field_b, b);
  if (field_a < field_b) {
    std::swap(field_a, field_b);
    std::swap(sig_a, sig_b);
  }
  // The larger operand has a field >= 1 with its hidden bit, so the sum lies
  // in [2^126, 2^128).
  uint128 sum = sig_a + shift_right_jam(sig_b, field_a - field_b);
  std::int32_t exp = field_a - 1;
  if (sum >> 127 != 0) {
    sum = sum >> 1 | (sum & 1);
    ++exp;
  }
  return round_pack(sign, exp, sum);
}

// |a| - |b|, carrying the sign of a (flipped when |b| is larger); a and b
// finite. An exact zero difference is +0.
Binary128 subtract_magnitudes(const Binary128& a, const Binary128& b, bool sign) {
  std::int32_t field_a = field_of(a);
  std::int32_t field_b = field_of(b);
  uint128 sig_a = working_significand(field_a, a);
  uint128 sig_b = working_significand(field_b, b);
  if (field_a < field_b || (field_a == field_b && sig_a < sig_b)) {
    std::swap(field_a, field_b);
    std::swap(sig_a, sig_b);
    sign = !sign;
  } else if (field_a == field_b && sig_a == sig_b) {
    return zero(false);
  }
  // With fields at most 1 apart nothing is shifted out and the difference is
  // exact however far it cancels; further apart it keeps its leading bit at
  // 125 or 126, and the jammed bit 0 stays far below the rounding position.
  const uint128 difference = sig_a - shift_right_jam(sig_b, field_a - field_b);
  return normalize_round_pack(sign, field_a - 1, difference);
}

Binary128 add_signed(const Binary128& a, const Binary128& b, bool b_sign) {
  if (field_of(a) == kMaxField || field_of(b) == kMaxField) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    if (field_of(a) != kMaxField) return infinity(b_sign);
    if (field_of(b) == kMaxField && sign_of(a) != b_sign) return default_nan();  // inf - inf
    return a;
  }
  return sign_of(a) == b_sign ? add_magnitudes(a, b, b_sign) : subtract_magnitudes(a, b, sign_of(a));
}

}  // namespace

Binary128 add(const Binary128& a, const Binary128& b) { return add_signed(a, b, sign_of(b)); }
Binary128 sub(const Binary128& a, const Binary128& b) { return add_signed(a, b, !sign_of(b)); }

}  // namespace quad
