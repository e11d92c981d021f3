// Unpacking of the three real kinds, and the exact reference conversion.
#include "io/decimal_digits.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace io {
namespace {

template <class Real>
BinaryValue unpack_bits(typename quad::RealFormat<Real>::Bits bits) {
  using F = quad::RealFormat<Real>;
  using L = quad::RealLayout<Real>;
  BinaryValue v;
  v.negative = (bits & L::sign_mask) != 0;
  const int biased = static_cast<int>((bits & L::exponent_mask) >> L::fraction_bits);
  const uint128 fraction = bits & L::fraction_mask;
  if (biased == F::max_biased_exponent) {
    v.kind = fraction == 0 ? BinaryValue::Class::infinity : BinaryValue::Class::nan;
  } else if (biased == 0 && fraction == 0) {
    v.kind = BinaryValue::Class::zero;
  } else {
    v.kind = BinaryValue::Class::finite;
    // Subnormals share the exponent of the smallest normal, without the hidden bit.
    v.significand = biased == 0 ? fraction : fraction | uint128{1} << L::fraction_bits;
    v.exponent = std::max(biased, 1) - F::exponent_bias - L::fraction_bits;
  }
  return v;
}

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

BinaryValue unpack(float value) { return unpack_bits<float>(quad::RealFormat<float>::to_bits(value)); }
BinaryValue unpack(double value) { return unpack_bits<double>(quad::RealFormat<double>::to_bits(value)); }
BinaryValue unpack(const quad::Binary128& value) {
  return unpack_bits<quad::Binary128>(quad::RealFormat<quad::Binary128>::to_bits(value));
}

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

int decimal_digits(uint128 significand, int exponent, int n, char* digits) {
  return reference_decimal_digits(significand, exponent, n, digits);
}

}  // namespace io
