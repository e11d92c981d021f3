#include "support/real_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

extern "C" {
#include <quadmath.h>
}

namespace test {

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

template <class Real>
std::string text_with_tail(bool negative, const std::string& digits, long long point, bool tail) {
  // A value P of d digits that is not on a boundary lies at least 2^k from
  // it, where 2^k is below the smallest of the kind's half units (2^-150,
  // 2^-1075, 2^-16495) or is at least 1 for large P; a 1 more than
  // log10(P) + |k| log10(2) + d places below the first digit is smaller.
  constexpr std::size_t zeros = std::is_same_v<Real, float> ? 100 : std::is_same_v<Real, double> ? 400 : 5000;
  std::string text = negative ? "-0." : "0.";
  text += digits;
  if (tail) text += std::string(zeros, '0') + "1";
  return text + "e" + std::to_string(point);
}

template std::string text_with_tail<float>(bool, const std::string&, long long, bool);
template std::string text_with_tail<double>(bool, const std::string&, long long, bool);
template std::string text_with_tail<quad::Binary128>(bool, const std::string&, long long, bool);

std::string oracle_e_text(float value, int digits) { return oracle_e_text(static_cast<double>(value), digits); }

std::string oracle_e_text(double value, int digits) {
  std::string text(static_cast<std::size_t>(digits) + 16, '\0');
  const int length = std::snprintf(text.data(), text.size(), "%.*e", digits, value);
  text.resize(length > 0 && static_cast<std::size_t>(length) < text.size() ? static_cast<std::size_t>(length) : 0);
  return text;
}

std::string oracle_e_text(const quad::Binary128& value, int digits) {
  __float128 v;
  std::memcpy(&v, &value, sizeof v);
  std::string text(static_cast<std::size_t>(digits) + 16, '\0');
  const int length = quadmath_snprintf(text.data(), text.size(), "%.*Qe", digits, v);
  text.resize(length > 0 && static_cast<std::size_t>(length) < text.size() ? static_cast<std::size_t>(length) : 0);
  return text;
}

}  // namespace test
