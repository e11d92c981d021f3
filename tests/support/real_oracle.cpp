#include "support/real_oracle.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <quadmath.h>
}

namespace test_support {

template <>
quad::RealFormat<float>::Bits oracle_bits<float>(const std::string& text) {
  return quad::RealFormat<float>::to_bits(std::strtof(text.c_str(), nullptr));
}

template <>
quad::RealFormat<double>::Bits oracle_bits<double>(const std::string& text) {
  return quad::RealFormat<double>::to_bits(std::strtod(text.c_str(), nullptr));
}

template <>
quad::RealFormat<quad::Binary128>::Bits oracle_bits<quad::Binary128>(const std::string& text) {
  const __float128 v = strtoflt128(text.c_str(), nullptr);
  quad::Binary128 b;
  std::memcpy(&b, &v, sizeof b);
  return quad::RealFormat<quad::Binary128>::to_bits(b);
}

}  // namespace test_support
