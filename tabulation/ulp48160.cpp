#include "tabulation/ulp48160.h"

#include "quad/real_format.h"

namespace {

// 2^e as a value of the kind, rounded once to nearest even. No e that
// EXPONENT - P produces can overflow; below the subnormals 2^e is at most half
// the smallest one and rounds to 0 (the half-way case goes to the even 0).
template <class Real>
Real power_of_two(std::int32_t e) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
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
  if (quad::eq(x, Real{})) return F::from_bits(1);  // the smallest subnormal
  return power_of_two<Real>(quad::exponent(x) - F::precision);
}

}  // namespace

float ULP4(const float& x) { return ulp_of(x); }
double ULP8(const double& x) { return ulp_of(x); }
quad::Binary128 ULP16(const quad::Binary128& x) { return ulp_of(x); }
