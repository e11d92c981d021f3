// The pieces that every binary128 operation shares, private to quad/: field
// access, the wide-integer helpers, the special results, and round_pack, the
// one routine that knows about rounding, overflow and underflow.
//
// Working significands are unsigned 128-bit integers. A value in the making is
// sig * 2^(exp - 16508) with the leading bit of sig at bit 126: the 113 bits of
// the result sit in bits 126..14, and bits 13..0 hold what lies below them
// (bit 13 is the half, anything below it only needs to be non-zero). In that
// scaling exp is one less than the biased exponent of the result.
#pragma once

#include <cstdint>

#include "quad/binary128.h"
#include "quad/real_format.h"

namespace quad::detail {

constexpr std::int32_t kMaxField = 0x7FFF;     // biased exponent of infinities and NaNs
constexpr std::int32_t kBias = 16383;
constexpr int kFractionBits = 112;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kHighFractionMask = (std::uint64_t{1} << 48) - 1;
constexpr uint128 kHiddenBit = uint128{1} << kFractionBits;

inline bool sign_of(const Binary128& a) { return (a.hi >> 63) != 0; }
inline std::int32_t field_of(const Binary128& a) {
  return static_cast<std::int32_t>((a.hi >> 48) & 0x7FFF);
}
inline uint128 fraction_of(const Binary128& a) {
  return uint128{a.hi & kHighFractionMask} << 64 | a.lo;
}
inline uint128 magnitude_bits(const Binary128& a) {
  return uint128{a.hi & ~kSignBit} << 64 | a.lo;
}
inline bool is_nan(const Binary128& a) {
  return field_of(a) == kMaxField && ((a.hi & kHighFractionMask) | a.lo) != 0;
}

// x != 0.
inline int leading_zeros(uint128 x) { return 128 - bit_length(x); }

// x / 2^count, with every bit shifted out ORed into bit 0 so that the result
// still tells "exact" from "a little more". Any count >= 0.
inline uint128 shift_right_jam(uint128 x, std::int32_t count) {
  if (count == 0) return x;
  if (count >= 128) return x != 0;
  return x >> count | ((x << (128 - count)) != 0);
}

// Adds the fields rather than ORing them: a hidden bit at bit 112 of sig
// carries into the exponent, which is why exp is one below the biased exponent.
inline Binary128 pack(bool sign, std::int32_t exp, uint128 sig) {
  const uint128 bits = (uint128{sign} << 127) + (static_cast<uint128>(exp) << kFractionBits) + sig;
  return {static_cast<std::uint64_t>(bits), static_cast<std::uint64_t>(bits >> 64)};
}
inline Binary128 zero(bool sign) { return {0, sign ? kSignBit : 0}; }
inline Binary128 infinity(bool sign) {
  return {0, (sign ? kSignBit : 0) | std::uint64_t{kMaxField} << 48};
}
inline Binary128 default_nan() { return RealFormat<Binary128>::from_bits(RealLayout<Binary128>::quiet_nan); }

// The result when a or b is a NaN: the first NaN operand, made quiet.
inline Binary128 propagate_nan(const Binary128& a, const Binary128& b) {
  Binary128 nan = is_nan(a) ? a : b;
  nan.hi |= std::uint64_t{1} << 47;
  return nan;
}

// A subnormal fraction (non-zero) brought to a leading bit at 112; returns the
// exponent field the value would have if binary128 had a wider exponent.
inline std::int32_t normalize_subnormal(uint128& fraction) {
  const int shift = leading_zeros(fraction) - 15;
  fraction <<= shift;
  return 1 - shift;
}

// The correctly rounded binary128 value of sig * 2^(exp - 16508), to nearest
// with ties to even. Requires 2^126 <= sig < 2^127; exp may be any value: a
// result below the normal range is denormalized and rounded once (gradual
// underflow), one beyond the largest finite value becomes an infinity.
inline Binary128 round_pack(bool sign, std::int32_t exp, uint128 sig) {
  constexpr uint128 kHalf = 0x2000;
  constexpr uint128 kRoundMask = 0x3FFF;
  if (static_cast<std::uint32_t>(exp) > 0x7FFD) {
    if (exp > 0) return infinity(sign);
    sig = shift_right_jam(sig, -exp);
    exp = 0;
  }
  // At exp = 0x7FFD a carry out of the rounding below lifts the field to
  // 0x7FFF with a zero fraction, which is the infinity: it packs as it stands.
  const uint128 round_bits = sig & kRoundMask;
  sig = (sig + kHalf) >> 14;
  if (round_bits == kHalf) sig &= ~uint128{1};
  return pack(sign, exp, sig);
}

// As round_pack, for any sig != 0 below 2^127.
inline Binary128 normalize_round_pack(bool sign, std::int32_t exp, uint128 sig) {
  const int shift = leading_zeros(sig) - 1;
  return round_pack(sign, exp - shift, sig << shift);
}

}  // namespace quad::detail
