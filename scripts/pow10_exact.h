// Exact powers of ten in binary, truncated to a number of significant bits:
// the slow reference from which the conversion tables of decimal/pow10_tables.cpp
// are generated (scripts/generate_pow10_tables.cpp) and against which the
// tests of decimal/ check them. A tool of its own, header only: neither the
// program nor the generator depends on the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

struct TruncatedPow10 {
  std::vector<std::uint64_t> words;  // `bits` / 64 words, least significant first; top bit set
  int exponent;                      // 10^q = (words + f) * 2^exponent with 0 <= f < 1
};

inline TruncatedPow10 truncated_pow10(int q, int bits) {
  using Big = std::vector<std::uint32_t>;  // least significant first
  auto multiply = [](Big& x, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& w : x) {
      const std::uint64_t t = std::uint64_t{w} * factor + carry;
      w = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) x.push_back(static_cast<std::uint32_t>(carry));
  };
  auto bit_length = [](const Big& x) {
    return static_cast<int>(32 * x.size()) - __builtin_clz(x.back());
  };
  auto bit = [](const Big& x, int i) { return i >= 0 && i < static_cast<int>(32 * x.size()) && (x[i / 32] >> (i % 32) & 1) != 0; };

  Big power{1};
  for (int i = 0; i < (q < 0 ? -q : q); ++i) multiply(power, q < 0 ? 5 : 10);
  const int length = bit_length(power);
  std::vector<bool> result(bits);  // most significant first
  TruncatedPow10 out;
  if (q >= 0) {
    // The leading `bits` bits of 10^q.
    for (int i = 0; i < bits; ++i) result[i] = bit(power, length - 1 - i);
    out.exponent = length - bits;
  } else {
    // 10^q = 2^q / 5^-q: long division of 2^(length - 1 + bits) by 5^-q, one
    // quotient bit at a time (5^-q is not a power of two, so every quotient
    // has exactly `bits` bits).
    Big remainder(power.size() + 1, 0);
    remainder[(length - 1) / 32] = std::uint32_t{1} << ((length - 1) % 32);
    for (int i = 0; i < bits; ++i) {
      std::uint32_t carry = 0;  // remainder *= 2
      for (auto& w : remainder) {
        const std::uint32_t next = w >> 31;
        w = w << 1 | carry;
        carry = next;
      }
      bool ge = true;  // remainder >= power ?
      for (int w = static_cast<int>(remainder.size()) - 1; w >= 0; --w) {
        const std::uint32_t p = w < static_cast<int>(power.size()) ? power[w] : 0;
        if (remainder[w] != p) {
          ge = remainder[w] > p;
          break;
        }
      }
      result[i] = ge;
      if (ge) {
        std::int64_t borrow = 0;
        for (std::size_t w = 0; w < remainder.size(); ++w) {
          std::int64_t t = std::int64_t{remainder[w]} - (w < power.size() ? power[w] : 0) - borrow;
          borrow = t < 0;
          remainder[w] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
      }
    }
    out.exponent = q - (length - 1 + bits);
  }
  out.words.assign(bits / 64, 0);
  for (int i = 0; i < bits; ++i) {
    if (result[i]) out.words[(bits - 1 - i) / 64] |= std::uint64_t{1} << ((bits - 1 - i) % 64);
  }
  return out;
}

}  // namespace reference
