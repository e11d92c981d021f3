// Test-only oracles for the conversions both ways. Decimal to binary: the C
// library's strtof and strtod and libquadmath's strtoflt128, answering in the
// encoding bits of the three real kinds. Binary to decimal: the C library's
// and libquadmath's "%.*e" (binary32 through binary64, which holds it exactly).
#pragma once

#include <string>

#include "quad/real_format.h"

namespace test {

template <class Real>
typename quad::RealFormat<Real>::Bits oracle_bits(const std::string& text);

template <>
quad::RealFormat<float>::Bits oracle_bits<float>(const std::string& text);
template <>
quad::RealFormat<double>::Bits oracle_bits<double>(const std::string& text);
template <>
quad::RealFormat<quad::Binary128>::Bits oracle_bits<quad::Binary128>(const std::string& text);

// How the conversion takes a text whose significant digits beyond the kept
// ones are not all zero: as the kept digits plus a positive amount smaller
// than the distance from them to any rounding boundary they do not lie on.
// Returns the text "[-]0.<digits><zeros>1e<point>" with enough zeros for that
// (the tail), or "[-]0.<digits>e<point>" without a tail.
template <class Real>
std::string text_with_tail(bool negative, const std::string& digits, long long point, bool tail);

// `value` correctly rounded to `digits` digits after the point, in the form
// "[-]d.ddde[+-]xx" ("[-]de[+-]xx" for no digits after the point).
std::string oracle_e_text(float value, int digits);
std::string oracle_e_text(double value, int digits);
std::string oracle_e_text(const quad::Binary128& value, int digits);

}  // namespace test
