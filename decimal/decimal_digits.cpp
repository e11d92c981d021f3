// Unpacking of the three real kinds, and the exact reference conversion.
#include "decimal/decimal_digits.h"

#include "decimal/pow10_tables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace decimal {
namespace {

// A nonnegative integer as base-10^9 limbs, least significant first.
class DecimalInteger {
 public:
  explicit DecimalInteger(uint128 v) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(v % kBase));
      v /= kBase;
    } while (v != 0);
  }

  // *= factor, for factor < 2^32 (limb * factor + carry stays below 2^64).
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  std::string digits() const {
    std::string s = std::to_string(limbs_.back());
    for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
      const std::string limb = std::to_string(*it);
      s.append(9 - limb.size(), '0');
      s += limb;
    }
    return s;
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

}  // namespace

// The exact value as an integer N and a power of ten: significand * 2^exponent
// = N * 10^shift, with shift = 0 when exponent >= 0 and shift = exponent
// otherwise (2^-k = 5^k * 10^-k). All digits of N are then rounded at once.
int reference_decimal_digits(uint128 significand, int exponent, int n, char* out) {
  DecimalInteger value(significand);
  int shift = 0;
  if (exponent >= 0) {
    for (int left = exponent; left > 0; left -= 29) value.multiply(std::uint32_t{1} << std::min(left, 29));
  } else {
    shift = exponent;
    int left = -exponent;
    for (; left >= 13; left -= 13) value.multiply(1220703125);  // 5^13
    std::uint32_t rest = 1;
    for (; left > 0; --left) rest *= 5;
    value.multiply(rest);
  }
  std::string all = value.digits();
  int decimal_exponent = static_cast<int>(all.size()) - 1 + shift;

  if (static_cast<int>(all.size()) <= n) {
    std::memcpy(out, all.data(), all.size());
    std::memset(out + all.size(), '0', n - all.size());
    return decimal_exponent;
  }
  const char next = all[n];
  const bool beyond = all.find_first_not_of('0', n + 1) != std::string::npos;
  const bool odd = (all[n - 1] - '0') % 2 != 0;
  std::memcpy(out, all.data(), n);
  if (next > '5' || (next == '5' && (beyond || odd))) {
    int i = n - 1;
    while (i >= 0 && out[i] == '9') out[i--] = '0';
    if (i >= 0) {
      ++out[i];
    } else {  // 99...9 became 100...0: one more digit before the point
      out[0] = '1';
      ++decimal_exponent;
    }
  }
  return decimal_exponent;
}

// The fast conversion.
//
// 1. The value v = m * 2^x lies in [10^lo, 2 * 10^(lo+1)) where lo is
//    floor(log10 2^top) of its top bit. With q = n - 2 - lo, the scaled value
//    s = v * 10^q lies in [10^(n-2), 2 * 10^(n-1)).
// 2. s is approximated from below by m * P * 2^(x+b), where P * 2^b is 10^q
//    truncated to 128 or 192 bits: an integer part N and a 64-bit fraction f.
//    The approximation is short of s by less than 2^-64 (relative error below
//    2^-189 on s < 2^125), and f is cut to 64 bits, so the true fraction lies
//    in [f, f + 2) units of 2^-64.
// 3. If N has only n - 1 digits, one more digit comes out of the fraction
//    (N = 10N + floor(10f)); the uncertainty grows tenfold.
// 4. Round to nearest from f: certainly down when f + margin < 1/2, certainly
//    up when f > 1/2; anything between may be a tie or close to one and goes to
//    the exact reference. A carry to 10^n gives 10^(n-1) and one more in the
//    exponent.
namespace {

using u64 = std::uint64_t;

constexpr int kMaxDigits64 = 19;   // 10^19 < 2^64
constexpr int kMaxDigits128 = 38;  // 10^38 < 2^128

template <class U, int Count>
struct Powers {
  U p[Count + 1];
  constexpr Powers() : p() {
    p[0] = 1;
    for (int i = 1; i <= Count; ++i) p[i] = p[i - 1] * 10;
  }
};
template <class U>
constexpr auto kPowers = Powers<U, sizeof(U) == 8 ? kMaxDigits64 : kMaxDigits128>{};

// The 64 bits of x (least significant word first) from bit `pos` on.
template <int Words>
u64 bits_at(const u64 (&x)[Words], int pos) {
  const int w = pos >> 6;
  const int s = pos & 63;
  const u64 lo = w < Words ? x[w] : 0;
  const u64 hi = w + 1 < Words ? x[w + 1] : 0;
  return s == 0 ? lo : (lo >> s | hi << (64 - s));
}

// out = a * b, word arrays least significant first. The sizes are a few
// words: the loops are unrolled whole, so the words stay in registers.
template <int A, int B>
void multiply(const u64 (&a)[A], const u64 (&b)[B], u64 (&out)[A + B]) {
  for (auto& w : out) w = 0;
#pragma GCC unroll 4
  for (int i = 0; i < A; ++i) {
    u64 carry = 0;
#pragma GCC unroll 4
    for (int j = 0; j < B; ++j) {
      const uint128 t = uint128{a[i]} * b[j] + out[i + j] + carry;
      out[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    out[i + B] = carry;
  }
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

// The 8 digits of v < 10^8, two at a time without a division: t is
// v / 10^6 in fixed point with 57 fraction bits, its integer part the first
// pair; each further pair is the integer part of the fraction times 100.
// The multiplier is 2^57 / 10^6 rounded up: t exceeds the exact value by less
// than v < 10^8 units of 2^-57, below 10^-9 relatively, so even the last
// pair (at most 0.99 of the fraction scaled by 10^6) never reaches a wrong
// integer part. A test checks every v < 10^8.
void write_eight_digits(std::uint32_t v, char* out) {
  constexpr int point = 57;
  constexpr u64 fraction = (u64{1} << point) - 1;
  constexpr u64 scale = ((u64{1} << point) + 999999) / 1000000;  // v * scale < 2^64
  u64 t = u64{v} * scale;
  std::memcpy(out, kPairs + 2 * (t >> point), 2);
  t = (t & fraction) * 100;
  std::memcpy(out + 2, kPairs + 2 * (t >> point), 2);
  t = (t & fraction) * 100;
  std::memcpy(out + 4, kPairs + 2 * (t >> point), 2);
  t = (t & fraction) * 100;
  std::memcpy(out + 6, kPairs + 2 * (t >> point), 2);
}

namespace {

// The `count` last decimal digits of v (leading zeros included), ending at `end`.
char* write_u64(u64 v, int count, char* end) {
  for (; count >= 8; count -= 8) {
    end -= 8;
    write_eight_digits(static_cast<std::uint32_t>(v % 100000000), end);
    v /= 100000000;
  }
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (count == 1) *--end = static_cast<char>('0' + v % 10);
  return end;
}

void write_digits(u64 v, int n, char* out) { write_u64(v, n, out + n); }

void write_digits(uint128 v, int n, char* out) {
  constexpr u64 k1e19 = 10000000000000000000u;
  char* end = out + n;
  if (n > 19) {
    const uint128 high = v / k1e19;
    end = write_u64(static_cast<u64>(v - high * k1e19), 19, end);
    v = high;
    n -= 19;
  }
  write_u64(static_cast<u64>(v), n, end);
}

// Steps 3 and 4; false when the rounding is not certain.
template <class U>
bool round_scaled(U N, u64 f, int n, int& e, char* out) {
  u64 margin = 4;
  if (N < kPowers<U>.p[n - 1]) {
    const uint128 t = uint128{f} * 10;
    N = N * 10 + static_cast<u64>(t >> 64);
    f = static_cast<u64>(t);
    margin *= 10;
    --e;
  }
  constexpr u64 half = u64{1} << 63;
  if (f > half) {
    if (++N == kPowers<U>.p[n]) {
      N = kPowers<U>.p[n - 1];
      ++e;
    }
  } else if (f >= half - margin) {
    return false;
  }
  write_digits(N, n, out);
  return true;
}

// 10^q, q in the coarse range, as 192 bits: a coarse power times an exact fine
// one, the product truncated (two truncations: short by less than 2^-189
// relatively).
void pow10_192(int q, u64 (&p)[3], int& exponent) {
  const int j = q >= 0 ? q / kPow10CoarseStep : -((-q + kPow10CoarseStep - 1) / kPow10CoarseStep);
  const int r = q - j * kPow10CoarseStep;
  const Pow10x192& c = kPow10Coarse[j - kPow10CoarseMin];
  const Pow10x128& f = kPow10Direct[r - kPow10DirectMin];  // 10^r, exact for r <= 31
  const u64 cw[3] = {c.w0, c.w1, c.w2};
  const u64 fw[2] = {f.lo, f.hi};
  u64 product[5];
  multiply(cw, fw, product);
  if (product[4] >> 63) {
    p[0] = product[2];
    p[1] = product[3];
    p[2] = product[4];
    exponent = c.exponent + f.exponent + 128;
  } else {
    p[0] = product[2] << 1 | product[1] >> 63;
    p[1] = product[3] << 1 | product[2] >> 63;
    p[2] = product[4] << 1 | product[3] >> 63;
    exponent = c.exponent + f.exponent + 127;
  }
}

}  // namespace

int decimal_digits(uint128 significand, int exponent, int n, char* digits) {
  const int lo = floor_log10_pow2(exponent + bit_length(significand) - 1);
  const int q = n - 2 - lo;
  int e = lo + 1;
  if (n <= kMaxDigits64 && (significand >> 60) == 0 && q >= kPow10DirectMin && q <= kPow10DirectMax) {
    const Pow10x128& p = kPow10Direct[q - kPow10DirectMin];
    const auto m = static_cast<u64>(significand);
    // product = m * (hi, lo) in three words; s = product * 2^-point. With
    // 1 <= m < 2^60 and 2^-3.4 < s < 2^61: 66 < point < 192.
    const uint128 low = uint128{m} * p.lo;
    const uint128 high = uint128{m} * p.hi + static_cast<u64>(low >> 64);
    const int point = -(exponent + p.exponent);
    const auto N = static_cast<u64>(high >> (point - 64));
    const auto f = static_cast<u64>(point >= 128 ? high >> (point - 128)
                                                 : (high << 64 | static_cast<u64>(low)) >> (point - 64));
    if (round_scaled(N, f, n, e, digits)) return e;
  } else if (n <= kMaxDigits128 && q >= kPow10CoarseMin * kPow10CoarseStep &&
             q < (kPow10CoarseMax + 1) * kPow10CoarseStep) {
    u64 pw[3];
    int pexp;
    pow10_192(q, pw, pexp);
    const u64 m[2] = {static_cast<u64>(significand), static_cast<u64>(significand >> 64)};
    u64 product[5];
    multiply(m, pw, product);
    const int point = -(exponent + pexp);  // point >= 64 + 9
    const uint128 N = uint128{bits_at(product, point + 64)} << 64 | bits_at(product, point);
    if (round_scaled(N, bits_at(product, point - 64), n, e, digits)) return e;
  }
  return reference_decimal_digits(significand, exponent, n, digits);
}

}  // namespace decimal
