// Binary128 multiplication, round to nearest even.
#include "quad/round_pack.h"

namespace quad {

using namespace detail;

namespace {

// The 226-bit product of two 113-bit significands, as high and low halves.
inline void multiply_significands(uint128 a, uint128 b, uint128& high, uint128& low) {
  const auto a0 = static_cast<std::uint64_t>(a);
  const auto a1 = static_cast<std::uint64_t>(a >> 64);
  const auto b0 = static_cast<std::uint64_t>(b);
  const auto b1 = static_cast<std::uint64_t>(b >> 64);
  const uint128 middle = uint128{a0} * b1 + uint128{a1} * b0;  // < 2^114: no carry out
  const uint128 bottom = uint128{a0} * b0;
  low = bottom + (middle << 64);
  high = uint128{a1} * b1 + (middle >> 64) + (low < bottom);
}

}  // namespace

Binary128 mul(const Binary128& a, const Binary128& b) {
  const bool sign = sign_of(a) != sign_of(b);
  std::int32_t field_a = field_of(a);
  std::int32_t field_b = field_of(b);
  uint128 sig_a = fraction_of(a);
  uint128 sig_b = fraction_of(b);
  if (field_a == kMaxField || field_b == kMaxField) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    const bool zero_a = field_a == 0 && sig_a == 0;
    const bool zero_b = field_b == 0 && sig_b == 0;
    if (zero_a || zero_b) return default_nan();  // 0 * inf
    return infinity(sign);
  }
  if (field_a == 0) {
    if (sig_a == 0) return zero(sign);
    field_a = normalize_subnormal(sig_a);
  }
  if (field_b == 0) {
    if (sig_b == 0) return zero(sign);
    field_b = normalize_subnormal(sig_b);
  }
  uint128 high, low;
  multiply_significands(sig_a | kHiddenBit, sig_b | kHiddenBit, high, low);
  // The product lies in [2^224, 2^226); keep bits 225..98, the rest as a jam.
  uint128 sig = high << 30 | low >> 98 | ((low << 30) != 0);
  std::int32_t exp = field_a + field_b - 16384;
  if (sig >> 127 != 0) {
    sig = sig >> 1 | (sig & 1);
    ++exp;
  }
  return round_pack(sign, exp, sig);
}

}  // namespace quad
