// The module ULP4816: the spacing ULP(x) of the three real kinds, and the
// exponent of a table row.
//
//   ULP4, ULP8, ULP16   2^(EXPONENT(x) - P) rounded once to the kind (P = 24,
//                       53, 113); the smallest subnormal when x equals zero.
//                       Hence 0 for every subnormal x, 2^-P for infinities
//                       and NaN, and ULP(-x) = ULP(x). EXPONENT is the
//                       kind's quad::exponent.
//   row_exponent        E = EXPONENT(x) - 1, the exponent of x = s * 2^E * 1.f;
//                       -126 when x equals zero, in all three kinds.
#pragma once

#include <cstdint>

#include "quad/arithmetic.h"

float ULP4(const float& x);
double ULP8(const double& x);
quad::Binary128 ULP16(const quad::Binary128& x);

template <class Real>
std::int32_t row_exponent(const Real& x) {
  return quad::eq(x, Real{}) ? -126 : quad::exponent(x) - 1;
}
