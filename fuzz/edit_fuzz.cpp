// E and D fields of arbitrary values under arbitrary w, d and k: every
// character of the field is written and nothing outside it; and the fast digit
// conversion agrees with the exact reference for the same value and digit
// count (values near ties drive it into its fallback).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimal/decimal_digits.h"
#include "format/edit.h"

namespace {

template <class T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T v{};
  const std::size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

template <class Real>
void check_field(const Real& value, int w, int d, int k, char letter) {
  std::string buffer(w + 2, '?');
  format::edit_e(std::span<char>(buffer.data() + 1, w), format::RealEditing{d, k, letter}, value);
  if (buffer.front() != '?' || buffer.back() != '?') std::abort();  // written outside the field
  if (buffer.find('?') != 0 || buffer.find('?', 1) != buffer.size() - 1) std::abort();  // a position left
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto kind = take<std::uint8_t>(data, size) % 3;
  const int w = take<std::uint8_t>(data, size) % 72;
  const int d = take<std::uint8_t>(data, size) % 70 - 2;
  const int k = take<std::int8_t>(data, size) % 72;
  const char letter = take<std::uint8_t>(data, size) % 2 ? 'D' : 'E';
  const auto lo = take<std::uint64_t>(data, size);
  const auto hi = take<std::uint64_t>(data, size);
  decimal::BinaryValue v;
  if (kind == 0) {
    float f;
    const auto bits = static_cast<std::uint32_t>(lo);
    std::memcpy(&f, &bits, sizeof f);
    check_field(f, w, d, k, letter);
    v = decimal::unpack(f);
  } else if (kind == 1) {
    double x;
    std::memcpy(&x, &lo, sizeof x);
    check_field(x, w, d, k, letter);
    v = decimal::unpack(x);
  } else {
    const quad::Binary128 x{lo, hi};
    check_field(x, w, d, k, letter);
    v = decimal::unpack(x);
  }
  if (v.kind == decimal::BinaryValue::Class::finite && d >= 0) {
    const int n = d + 1;
    char fast[80];
    char exact[80];
    const int e1 = decimal::decimal_digits(v.significand, v.exponent, n, fast);
    const int e2 = decimal::reference_decimal_digits(v.significand, v.exponent, n, exact);
    if (e1 != e2 || std::memcmp(fast, exact, n) != 0) std::abort();
  }
  return 0;
}
