/*
 * Arbitrary-size unsigned integer arithmetic on 64-bit limbs, least significant first. Each
 * mutating method ends with no zero top limb, so every number has a single representation. compare
 * and bit_length rely on that, and an empty vector is zero.
 */
#include "decimal/big_unsigned.h"

#include <bit>

namespace decimal {

using u128 = unsigned __int128;

int BigUnsigned::bit_length() const {
  if (limbs_.empty()) return 0;
  // Counts the bits in all limbs minus the unused top bits of the nonzero top limb: limbs {x, 1}
  // give 128 - 63 = 65.
  return static_cast<int>(limbs_.size() * 64) - std::countl_zero(limbs_.back());
}

void BigUnsigned::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

void BigUnsigned::multiply_add(std::uint64_t factor, std::uint64_t addend) {
  std::uint64_t carry = addend;
  for (std::uint64_t& limb : limbs_) {
    const u128 p = static_cast<u128>(limb) * factor + carry;
    limb = static_cast<std::uint64_t>(p);
    carry = static_cast<std::uint64_t>(p >> 64);
  }
  if (carry != 0) limbs_.push_back(carry);
  trim();  // factor 0
}

void BigUnsigned::multiply_by_power_of_5(std::int64_t n) {
  constexpr std::uint64_t five_to_27 = 7450580596923828125ull;  // the largest power of 5 below 2^64
  // Multiplies by whole chunks of 5^27 first, then once by the remaining power, which is below
  // 5^27; n <= 0 leaves the value unchanged.
  for (; n >= 27; n -= 27) multiply_add(five_to_27, 0);
  std::uint64_t rest = 1;
  for (; n > 0; --n) rest *= 5;
  if (rest != 1) multiply_add(rest, 0);
}

void BigUnsigned::shift_left(int bits) {
  if (limbs_.empty() || bits <= 0) return;
  const int limb_shift = bits / 64;
  const int bit_shift = bits % 64;
  // Skipped when bits is a multiple of 64, because shifting a 64-bit limb right by 64 is
  // undefined.
  if (bit_shift != 0) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs_) {
      const std::uint64_t next = limb >> (64 - bit_shift);
      limb = limb << bit_shift | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }
  limbs_.insert(limbs_.begin(), static_cast<std::size_t>(limb_shift), 0);
}

void BigUnsigned::subtract(const BigUnsigned& other) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    const std::uint64_t b = i < other.limbs_.size() ? other.limbs_[i] : 0;
    // Past the end of other with no borrow left, the remaining limbs cannot change, so the loop
    // stops early.
    if (b == 0 && borrow == 0 && i >= other.limbs_.size()) break;
    const std::uint64_t a = limbs_[i];
    const std::uint64_t d = a - b - borrow;
    borrow = (a < b || (a == b && borrow != 0)) ? 1 : 0;
    limbs_[i] = d;
  }
  trim();
}

int compare(const BigUnsigned& a, const BigUnsigned& b) {
  // Because both values are trimmed, a longer limb vector alone means a larger number.
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace decimal
