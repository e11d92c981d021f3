// The module ULP4816: the spacing ULP(x) of the three real kinds, and the
// exponents the tabulation needs.
//
//   ULP4, ULP8, ULP16   2^(EXPONENT(x) - P) rounded once to the kind (P = 24,
//                       53, 113); the smallest subnormal when x equals zero.
//                       Hence 0 for every subnormal x, 2^-P for infinities
//                       and NaN, and ULP(-x) = ULP(x).
//   EXPONENT            e with x = f * 2^e, 0.5 <= |f| < 1, from the encoding
//                       alone; 0 for zeros, infinities and NaN.
//   row_exponent        E = EXPONENT(x) - 1, the exponent of x = s * 2^E * 1.f;
//                       -126 when x equals zero, in all three kinds.
#pragma once

#include <cstdint>

#include "quad/binary128.h"

float ULP4(const float& x);
double ULP8(const double& x);
quad::Binary128 ULP16(const quad::Binary128& x);

std::int32_t EXPONENT(const float& x);
std::int32_t EXPONENT(const double& x);
std::int32_t EXPONENT(const quad::Binary128& x);

std::int32_t row_exponent(const float& x);
std::int32_t row_exponent(const double& x);
std::int32_t row_exponent(const quad::Binary128& x);
