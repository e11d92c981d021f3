// The texts that read back to a binary32 value and what each must give:
// std::to_chars for the shortest text, exact decimal arithmetic of its own
// for the midpoints, the reader's rule for long texts.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "reader.h"

namespace exhaustive {
namespace {

constexpr std::uint32_t billion = 1000000000;
constexpr std::uint32_t sign_bit = 0x80000000u;
constexpr std::uint32_t infinity_bits = 0x7f800000u;
// Significant digits the reader keeps exactly.
constexpr std::size_t kept_digits = 27;

// A number in base 10^9, least significant limb first; big enough for
// 2^26 * 5^151 (114 digits).
struct BigDecimal {
  std::uint32_t limbs[16] = {};
  int size = 1;

  void multiply(std::uint32_t factor) {  // factor < 2^31
    std::uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product % billion);
      carry = product / billion;
    }
    for (; carry != 0; carry /= billion) limbs[size++] = static_cast<std::uint32_t>(carry % billion);
  }

  // All the digits, most significant first, without leading zeros.
  void append_digits(std::string& out) const {
    char text[16];
    const auto top = std::to_chars(text, text + sizeof text, limbs[size - 1]);
    out.append(text, top.ptr);
    for (int i = size - 2; i >= 0; --i) {
      std::uint32_t limb = limbs[i];
      for (int d = 8; d >= 0; --d, limb /= 10) text[d] = static_cast<char>('0' + limb % 10);
      out.append(text, 9);
    }
  }
};

// -1, 0 or 1 as the digit string a (read with zeros after its end) is
// below, equal to or above b; both have their first digit in the same place.
int compare_digits(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int c = a.substr(0, common).compare(b.substr(0, common)); c != 0) return c < 0 ? -1 : 1;
  const std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
  if (rest.find_first_not_of('0') == std::string_view::npos) return 0;
  return a.size() > common ? 1 : -1;
}

// Where the reader puts `digits` against the midpoint: the first 27 digits
// exactly, anything nonzero after them as an amount too small to matter
// except exactly on the midpoint.
int reader_side(std::string_view digits, std::string_view midpoint) {
  const int side = compare_digits(digits.substr(0, std::min(digits.size(), kept_digits)), midpoint);
  if (side != 0 || digits.size() <= kept_digits) return side;
  return digits.find_first_not_of('0', kept_digits) != std::string_view::npos ? 1 : 0;
}

// IEEE rounding of a value on `side` of the midpoint between the magnitudes
// lower and lower + 1: the nearer one, or on the midpoint the even one.
ReadOutcome rounded(int side, std::uint32_t lower, std::uint32_t sign) {
  const std::uint32_t upper = lower + 1;
  const std::uint32_t magnitude = side < 0 ? lower : side > 0 ? upper : (lower % 2 == 0 ? lower : upper);
  if (magnitude == infinity_bits) return {true, 0};
  return {false, sign | magnitude};
}

// The first 27 digits of a longer digit string, one unit of the last added;
// a carry out of the first digit makes "1" and moves the exponent up.
void round_up_to_27_digits(std::string& digits, int& exponent) {
  digits.resize(kept_digits);
  std::size_t carry = kept_digits - 1;
  for (; digits[carry] == '9'; --carry) {
    digits[carry] = '0';
    if (carry == 0) {
      digits = "1";
      ++exponent;
      return;
    }
  }
  ++digits[carry];
}

// "[-]d.ddd...e<exponent>"
void set_text(std::string& text, bool negative, std::string_view digits, int exponent) {
  text.clear();
  if (negative) text.push_back('-');
  text.push_back(digits[0]);
  if (digits.size() > 1) text.append(".").append(digits.substr(1));
  char e[16];
  const auto end = std::to_chars(e, e + sizeof e, exponent);
  text.append("e").append(e, end.ptr);
}

}  // namespace

namespace {

// 2^k for k >= 0, 5^-k for k < 0: the integer that m * 2^k is m times, in
// units of 10^min(k, 0).
BigDecimal power_for(int k) {
  static constexpr std::uint32_t powers_of_5[14] = {1,         5,          25,        125,       625,
                                                      3125,      15625,      78125,     390625,    1953125,
                                                      9765625,   48828125,   244140625, 1220703125};
  BigDecimal p;
  p.limbs[0] = 1;
  if (k >= 0) {
    for (int left = k; left > 0; left -= 29) p.multiply(1u << std::min(left, 29));
  } else {
    for (int left = -k; left > 0; left -= 13) p.multiply(powers_of_5[std::min(left, 13)]);
  }
  return p;
}

}  // namespace

void exact_decimal(std::uint32_t m, int k, Decimal& out) {
  // The powers are made once per thread, on first use: m * 2^k = m * 5^-k * 10^k.
  constexpr int lowest = -151, highest = 104;
  if (k < lowest || k > highest) throw std::logic_error("exact_decimal: exponent out of range");
  thread_local BigDecimal powers[highest - lowest + 1];
  BigDecimal& power = powers[k - lowest];
  if (power.limbs[0] == 0) power = power_for(k);  // no power ends in 9 zero digits
  BigDecimal n = power;
  n.multiply(m);  // m < 2^26 < 2^31
  int exponent = std::min(k, 0);  // the value is n * 10^exponent
  out.digits.clear();
  n.append_digits(out.digits);
  out.exponent = exponent + static_cast<int>(out.digits.size()) - 1;
  // Zeros after the point go; those of an integer stay, so that one more
  // digit is a tenth, less than the half spacing of any integer midpoint.
  while (exponent < 0 && out.digits.back() == '0') {
    out.digits.pop_back();
    ++exponent;
  }
}

namespace {

void set_shortest(std::uint32_t x_bits, ReadCase& c) {
  float x;
  std::memcpy(&x, &x_bits, sizeof x);
  char text[64];
  c.text.assign(text, std::to_chars(text, text + sizeof text, x).ptr);
  c.expected = {false, x_bits};
  c.by_27_digit_rule = false;
}

// The magnitude lower = s * 2^e and the next one, (s + 1) * 2^e, have the
// midpoint (2s + 1) * 2^(e-1).
void midpoint_above(std::uint32_t lower, Decimal& out) {
  const std::uint32_t field = lower >> 23;
  const std::uint32_t s = field == 0 ? lower : (lower & 0x7fffff) | 0x800000;
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  exact_decimal(2 * s + 1, e - 1, out);
}

// One more digit, one unit of it below: that digit is 9 and the number
// before it goes down by one (the last digit of a midpoint is not 0 unless
// it is an integer's, and a borrow runs across zeros only).
void one_digit_below(std::string& digits) {
  std::size_t borrow = digits.size() - 1;
  for (; digits[borrow] == '0'; --borrow) digits[borrow] = '9';
  --digits[borrow];
  digits.push_back('9');
}

// A text near the midpoint, its digits starting in the midpoint's first
// place (or, carried to a new first digit, a power of ten above it).
void set_near_midpoint(ReadCase& c, std::uint32_t sign, const std::string& digits, int exponent,
                       const Decimal& midpoint, std::uint32_t lower) {
  set_text(c.text, sign != 0, digits, exponent);
  const bool carried = exponent != midpoint.exponent;
  c.expected = rounded(carried ? 1 : reader_side(digits, midpoint.digits), lower, sign);
  const ReadOutcome ieee = rounded(carried ? 1 : compare_digits(digits, midpoint.digits), lower, sign);
  c.by_27_digit_rule = c.expected != ieee;
}

ReadCase& of(ReadCases& cases, ReadText which) { return cases[static_cast<int>(which)]; }

}  // namespace

// The midpoint and one more digit below and above: one unit of a further
// digit is less than half the distance to either neighbour (the midpoints
// below 2^24 end in a 5 after the point, those above are integers, whose
// further digit is a tenth).
void read_cases(std::uint32_t x_bits, ReadCases& cases) {
  const std::uint32_t sign = x_bits & sign_bit;
  const std::uint32_t lower = x_bits & ~sign_bit;
  if (lower >= infinity_bits) throw std::logic_error("read_cases of a value that is not finite");
  set_shortest(x_bits, of(cases, ReadText::shortest));

  thread_local Decimal midpoint;
  thread_local std::string digits;
  midpoint_above(lower, midpoint);
  set_near_midpoint(of(cases, ReadText::midpoint), sign, midpoint.digits, midpoint.exponent, midpoint, lower);
  digits = midpoint.digits;
  one_digit_below(digits);
  set_near_midpoint(of(cases, ReadText::below), sign, digits, midpoint.exponent, midpoint, lower);
  digits.assign(midpoint.digits).push_back('1');
  set_near_midpoint(of(cases, ReadText::above), sign, digits, midpoint.exponent, midpoint, lower);

  // Trailing zeros of an integer midpoint count as nothing.
  ReadCase& above_in_27 = of(cases, ReadText::above_in_27_digits);
  above_in_27.present = midpoint.digits.find_last_not_of('0') + 1 > kept_digits;
  if (!above_in_27.present) return;
  int exponent = midpoint.exponent;
  digits = midpoint.digits;
  round_up_to_27_digits(digits, exponent);
  set_near_midpoint(above_in_27, sign, digits, exponent, midpoint, lower);
}

}  // namespace exhaustive
