// Test-only oracles for decimal to binary conversion: the C library's strtof
// and strtod and libquadmath's strtoflt128, answering in the encoding bits of
// the three real kinds.
#pragma once

#include <string>

#include "quad/real_format.h"

namespace test_support {

template <class Real>
typename quad::RealFormat<Real>::Bits oracle_bits(const std::string& text);

template <>
quad::RealFormat<float>::Bits oracle_bits<float>(const std::string& text);
template <>
quad::RealFormat<double>::Bits oracle_bits<double>(const std::string& text);
template <>
quad::RealFormat<quad::Binary128>::Bits oracle_bits<quad::Binary128>(const std::string& text);

}  // namespace test_support
