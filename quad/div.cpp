// Binary128 division, round to nearest even.
#include "quad/round_pack.h"

namespace quad {

using namespace detail;

namespace {

// n / d and n % d for n < d * 2^64.
inline std::uint64_t divide_128_by_64(uint128 n, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient;
  asm("divq %4"
      : "=a"(quotient), "=d"(remainder)
      : "a"(static_cast<std::uint64_t>(n)), "d"(static_cast<std::uint64_t>(n >> 64)), "rm"(d)
      : "cc");
  return quotient;
#else
  remainder = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#endif
}

// One 64-bit digit of a long division: the quotient of u2:u1:u0 by d, where
// d has its top bit set and u2:u1 < d; the remainder (< d) replaces rest.
inline std::uint64_t divide_digit(std::uint64_t u2, std::uint64_t u1, std::uint64_t u0, uint128 d,
                                  uint128& rest) {
  const auto d1 = static_cast<std::uint64_t>(d >> 64);
  const auto d0 = static_cast<std::uint64_t>(d);
  std::uint64_t q;
  uint128 r;  // u2:u1 - q * d1
  if (u2 >= d1) {  // then u2 == d1 and the digit is at most 2^64 - 1
    q = ~std::uint64_t{0};
    r = uint128{u1} + d1;
  } else {
    std::uint64_t r64;
    q = divide_128_by_64(uint128{u2} << 64 | u1, d1, r64);
    r = r64;
  }
  // The estimate from the leading digit is at most 2 too large; the low
  // digit of d settles it (while r fits in 64 bits the test is exact).
  while (r >> 64 == 0 && uint128{q} * d0 > (r << 64 | u0)) {
    --q;
    r += d1;
  }
  rest = (r << 64 | u0) - uint128{q} * d0;  // the true remainder is below 2^128
  return q;
}

}  // namespace

Binary128 div(const Binary128& a, const Binary128& b) {
  const bool sign = sign_of(a) != sign_of(b);
  std::int32_t field_a = field_of(a);
  std::int32_t field_b = field_of(b);
  uint128 sig_a = fraction_of(a);
  uint128 sig_b = fraction_of(b);
  if (field_a == kMaxField) {
    if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
    if (field_b == kMaxField) return default_nan();  // inf / inf
    return infinity(sign);
  }
  if (field_b == kMaxField) {
    if (sig_b != 0) return propagate_nan(a, b);
    return zero(sign);
  }
  if (field_b == 0) {
    if (sig_b == 0) {
      if (field_a == 0 && sig_a == 0) return default_nan();  // 0 / 0
      return infinity(sign);
    }
    field_b = normalize_subnormal(sig_b);
  }
  if (field_a == 0) {
    if (sig_a == 0) return zero(sign);
    field_a = normalize_subnormal(sig_a);
  }
  sig_a |= kHiddenBit;
  sig_b |= kHiddenBit;
  std::int32_t exp = field_a - field_b + 16382;
  if (sig_a < sig_b) {
    sig_a <<= 1;
    --exp;
  }
  // q = floor(sig_a * 2^126 / sig_b) lies in [2^126, 2^127). Dividend and
  // divisor are scaled by 2^15 so that the divisor's top bit is set:
  // (sig_a * 2^13 : 0) / (sig_b * 2^15), two 64-bit digits of long division.
  const uint128 divisor = sig_b << 15;
  const uint128 dividend = sig_a << 13;
  uint128 rest;
  const std::uint64_t q1 = divide_digit(static_cast<std::uint64_t>(dividend >> 64),
                                        static_cast<std::uint64_t>(dividend), 0, divisor, rest);
  const std::uint64_t q0 = divide_digit(static_cast<std::uint64_t>(rest >> 64),
                                        static_cast<std::uint64_t>(rest), 0, divisor, rest);
  const uint128 q = uint128{q1} << 64 | q0 | (rest != 0);
  return round_pack(sign, exp, q);
}

}  // namespace quad
