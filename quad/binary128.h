// Binary128: IEEE 754 binary128 values and the arithmetic that kind 16 needs.
//
// A value is 16 bytes, least significant byte first: 1 sign bit, a 15-bit
// biased exponent (bias 16383) and a 112-bit fraction. Seen as four 32-bit
// words, word 0 holds fraction bits 0-31 and word 3 the sign (bit 31), the
// exponent (bits 16-30) and fraction bits 96-111.
//
// Every operation is a pure function: round to nearest, ties to even, gradual
// underflow, signed infinities on overflow, the default quiet NaN for invalid
// operations (its sign bit clear); a NaN operand gives that NaN back, made
// quiet. Nothing traps and no flag is kept. Comparisons return 1 or 0.
#pragma once

#include <cstdint>

namespace quad {

struct Binary128 {
  std::uint64_t lo;  // bytes 0-7: fraction bits 0-63
  std::uint64_t hi;  // bytes 8-15: fraction bits 64-111, exponent, sign
};

constexpr Binary128 from_words(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                               std::uint32_t w3) {
  return {std::uint64_t{w1} << 32 | w0, std::uint64_t{w3} << 32 | w2};
}
constexpr std::uint32_t word(const Binary128& a, int i) {
  const std::uint64_t half = i < 2 ? a.lo : a.hi;
  return static_cast<std::uint32_t>(i % 2 == 0 ? half : half >> 32);
}
constexpr bool same_bits(const Binary128& a, const Binary128& b) {
  return a.lo == b.lo && a.hi == b.hi;
}

Binary128 add(const Binary128& a, const Binary128& b);
Binary128 sub(const Binary128& a, const Binary128& b);
Binary128 mul(const Binary128& a, const Binary128& b);
Binary128 div(const Binary128& a, const Binary128& b);

std::int32_t eq(const Binary128& a, const Binary128& b);  // IEEE quiet equality
std::int32_t ne(const Binary128& a, const Binary128& b);  // its negation: 1 when either is a NaN
std::int32_t gt(const Binary128& a, const Binary128& b);  // ordered greater-than

// Truncation toward zero; a NaN, an infinity or a value outside the 32-bit
// range gives -2^31.
std::int32_t to_int32(const Binary128& a);

// The e of a = f * 2^e with 0.5 <= |f| < 1; 0 for zeros, infinities and NaNs.
std::int32_t exponent(const Binary128& a);

}  // namespace quad
