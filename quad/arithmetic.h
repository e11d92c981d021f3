// The arithmetic of the three real kinds under one set of names, so that an
// algorithm over a range of any kind is written once:
//
//   add, sub, div   a + b, a - b, a / b, rounded once to nearest even
//   half            u / 2: exact, but for the smallest subnormal, which ties to 0
//   eq, ne, gt      IEEE quiet equality, its negation, ordered greater-than;
//                   1 or 0 (a NaN is unequal to everything and greater than nothing)
//   to_int32        truncation toward zero; -2^31 for a NaN, an infinity or a
//                   value whose truncation lies outside the 32-bit range
//   exponent        the e of a = f * 2^e with 0.5 <= |f| < 1, from the encoding
//                   alone; 0 for zeros, infinities and NaNs
//
// binary32 and binary64 use the processor's operations, each in its own
// format: both operands have the one type, so nothing is promoted to a wider
// format and rounded twice. binary128 uses the software arithmetic of
// binary128.h, whose functions of the same names serve it directly.
#pragma once

#include <concepts>
#include <cstdint>

#include "quad/binary128.h"
#include "quad/real_format.h"

namespace quad {

// binary32 and binary64: the kinds the processor computes in.
template <class Real>
concept ProcessorReal = std::same_as<Real, float> || std::same_as<Real, double>;

template <ProcessorReal Real>
constexpr Real add(Real a, Real b) { return a + b; }
template <ProcessorReal Real>
constexpr Real sub(Real a, Real b) { return a - b; }
template <ProcessorReal Real>
constexpr Real div(Real a, Real b) { return a / b; }

// u * 0.5 in the kind itself (a plain 0.5 would take binary32 to binary64).
template <ProcessorReal Real>
constexpr Real half(Real u) { return u * static_cast<Real>(0.5); }
inline Binary128 half(const Binary128& u) { return div(u, from_words(0, 0, 0, 0x40000000)); }

template <ProcessorReal Real>
constexpr std::int32_t eq(Real a, Real b) { return a == b ? 1 : 0; }
template <ProcessorReal Real>
constexpr std::int32_t ne(Real a, Real b) { return a != b ? 1 : 0; }
template <ProcessorReal Real>
constexpr std::int32_t gt(Real a, Real b) { return a > b ? 1 : 0; }

// A binary32 value is exact in binary64.
template <ProcessorReal Real>
constexpr std::int32_t to_int32(Real a) { return truncate_to_int32(a); }

template <ProcessorReal Real>
constexpr std::int32_t exponent(Real a) {
  using F = RealFormat<Real>;
  using L = RealLayout<Real>;
  const typename F::Bits bits = F::to_bits(a);
  const auto field = static_cast<std::int32_t>((bits & L::exponent_mask) >> L::fraction_bits);
  if (field == F::max_biased_exponent) return 0;
  if (field != 0) return field - (F::exponent_bias - 1);
  const typename F::Bits fraction = bits & L::fraction_mask;
  if (fraction == 0) return 0;
  // A subnormal is fraction * 2^(1 - bias - fraction_bits).
  return bit_length(fraction) + 1 - F::exponent_bias - L::fraction_bits;
}

}  // namespace quad
