// Internal to decimal/ (its tests use it too); other folders use decimal's public headers.
// BigUnsigned: a non-negative integer of any size, with only the operations
// that exact decimal to binary conversion needs (multiply by a small factor,
// shift, compare, subtract). Limbs are 64 bits, least significant first, and
// the top limb is never zero, so that an empty vector is the number zero.
#pragma once

#include <cstdint>
#include <vector>

namespace decimal {

class BigUnsigned {
 public:
  BigUnsigned() = default;
  explicit BigUnsigned(std::uint64_t v) {
    if (v != 0) limbs_.push_back(v);
  }

  bool is_zero() const { return limbs_.empty(); }
  int bit_length() const;

  // this = this * factor + addend
  void multiply_add(std::uint64_t factor, std::uint64_t addend);
  // this = this * 5^n
  void multiply_by_power_of_5(std::int64_t n);
  void shift_left(int bits);
  // Requires *this >= other.
  void subtract(const BigUnsigned& other);

  friend int compare(const BigUnsigned& a, const BigUnsigned& b);

 private:
  void trim();
  std::vector<std::uint64_t> limbs_;
};

}  // namespace decimal
