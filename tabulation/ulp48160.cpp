#include "tabulation/ulp48160.h"

#include "quad/real_format.h"

namespace {

template <class Real>
using Layout = quad::RealLayout<Real>;

// IEEE equality with zero: +0 and -0, never a NaN.
template <class Real>
bool equals_zero(const Real& x) {
  return (quad::RealFormat<Real>::to_bits(x) & ~Layout<Real>::sign_mask) == 0;
}

template <class Real>
std::int32_t exponent_of(const Real& x) {
  using F = quad::RealFormat<Real>;
  using L = Layout<Real>;
  const typename F::Bits bits = F::to_bits(x);
  const auto field = static_cast<std::int32_t>((bits & L::exponent_mask) >> L::fraction_bits);
  if (field == F::max_biased_exponent) return 0;
  if (field != 0) return field - (F::exponent_bias - 1);
  const typename F::Bits fraction = bits & L::fraction_mask;
  if (fraction == 0) return 0;
  // A subnormal is fraction * 2^(1 - bias - fraction_bits).
  return quad::bit_length(fraction) + 1 - F::exponent_bias - L::fraction_bits;
}

// Kind 16 takes its zero test and its exponent from the binary128 operations.
bool equals_zero(const quad::Binary128& x) { return quad::eq(x, quad::Binary128{}) != 0; }
std::int32_t exponent_of(const quad::Binary128& x) { return quad::exponent(x); }

// 2^e as a value of the kind, rounded once to nearest even. No e that
// EXPONENT - P produces can overflow; below the subnormals 2^e is at most half
// the smallest one and rounds to 0 (the half-way case goes to the even 0).
template <class Real>
Real power_of_two(std::int32_t e) {
  using F = quad::RealFormat<Real>;
  using L = Layout<Real>;
  using Bits = typename F::Bits;
  constexpr std::int32_t min_normal = 1 - F::exponent_bias;
  constexpr std::int32_t min_subnormal = min_normal - L::fraction_bits;
  if (e >= min_normal) return F::from_bits(static_cast<Bits>(e + F::exponent_bias) << L::fraction_bits);
  if (e >= min_subnormal) return F::from_bits(Bits{1} << (e - min_subnormal));
  return F::from_bits(0);
}

template <class Real>
Real ulp_of(const Real& x) {
  using F = quad::RealFormat<Real>;
  if (equals_zero(x)) return F::from_bits(1);  // the smallest subnormal
  return power_of_two<Real>(exponent_of(x) - F::precision);
}

template <class Real>
std::int32_t row_exponent_of(const Real& x) {
  return equals_zero(x) ? -126 : exponent_of(x) - 1;
}

}  // namespace

float ULP4(const float& x) { return ulp_of(x); }
double ULP8(const double& x) { return ulp_of(x); }
quad::Binary128 ULP16(const quad::Binary128& x) { return ulp_of(x); }

std::int32_t EXPONENT(const float& x) { return exponent_of(x); }
std::int32_t EXPONENT(const double& x) { return exponent_of(x); }
std::int32_t EXPONENT(const quad::Binary128& x) { return exponent_of(x); }

std::int32_t row_exponent(const float& x) { return row_exponent_of(x); }
std::int32_t row_exponent(const double& x) { return row_exponent_of(x); }
std::int32_t row_exponent(const quad::Binary128& x) { return row_exponent_of(x); }
