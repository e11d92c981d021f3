// The characters of A, I, E and D fields. The decimal digits of reals come
// from decimal/decimal_digits; this layer only lays them out.
#include "format/edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "decimal/decimal_digits.h"

namespace format {
namespace {

using decimal::BinaryValue;
using decimal::bit_length;
using decimal::decimal_digits;
using decimal::floor_log10_pow2;
using decimal::uint128;
using decimal::unpack;

bool asterisks(std::span<char> field) {
  std::fill(field.begin(), field.end(), '*');
  return false;
}

// Characters of the exponent field for the printed exponent p: "E+dd" up to
// 99, "+ddd" up to 999, "+dddd" up to 9999; 0 when no form can show it.
constexpr int exponent_width(int p) {
  const int a = p < 0 ? -p : p;
  return a <= 999 ? 4 : a <= 9999 ? 5 : 0;
}

// Writes the exponent field of exponent_width(p) characters.
void write_exponent(char* at, int p, char letter) {
  const int a = std::abs(p);
  if (a <= 99) *at++ = letter;
  *at++ = p < 0 ? '-' : '+';
  if (a >= 1000) *at++ = static_cast<char>('0' + a / 1000);
  if (a >= 100) *at++ = static_cast<char>('0' + a / 100 % 10);
  at[0] = static_cast<char>('0' + a / 10 % 10);
  at[1] = static_cast<char>('0' + a % 10);
}

// " Infinity", " -Infinity", " NaN": left-aligned after one blank.
bool edit_special(std::span<char> field, std::string_view text) {
  if (field.size() < text.size() + 1) return asterisks(field);
  std::fill(field.begin(), field.end(), ' ');
  std::memcpy(field.data() + 1, text.data(), text.size());
  return true;
}

// Zero under any scale factor: [0].ddd (d zeros) and exponent +00, no sign.
bool edit_zero(std::span<char> field, const RealEditing& e) {
  const std::size_t w = field.size();
  const std::size_t needed = static_cast<std::size_t>(e.d) + 5;
  if (needed > w) return asterisks(field);
  const bool lead = needed < w;
  char* const start = field.data() + (w - needed - lead);
  std::fill(field.data(), start, ' ');
  char* p = start;
  if (lead) *p++ = '0';
  *p++ = '.';
  std::fill(p, p + e.d, '0');
  write_exponent(p + e.d, 0, e.letter);
  return true;
}

// A finite nonzero value. k <= 0: [0].{-k zeros}{d+k digits}; k >= 1:
// {k digits}.{d-k+1 digits}; then the exponent field of e + 1 - k.
bool edit_finite(std::span<char> field, const RealEditing& e, const BinaryValue& v) {
  const int w = static_cast<int>(field.size());
  const int d = e.d;
  const int k = e.scale;
  const int sign = v.negative ? 1 : 0;
  int n;  // significant digits
  if (-d < k && k <= 0) {
    n = d + k;
  } else if (1 <= k && k < d + 2) {
    n = d + 1;
  } else {
    return asterisks(field);
  }
  // Mantissa characters: sign, point and d digits (k <= 0), or sign, point
  // and d + 1 digits (k >= 1); the optional 0 of k <= 0 comes on top.
  const int mantissa = sign + 1 + d + (k >= 1 ? 1 : 0);
  if (mantissa + 4 > w) return asterisks(field);

  // Before computing any digit: the decimal exponent e of the first digit
  // lies in [lo, lo + 2] (the value's power of two fixes it to within one,
  // rounding up may carry into one more). Give up at once when no exponent
  // of that range fits.
  const int top_bit = v.exponent + bit_length(v.significand) - 1;
  const int lo = floor_log10_pow2(top_bit);
  // The narrowest exponent field among them is that of the printed exponent
  // of least magnitude in [lo + 1 - k, lo + 3 - k]: a field never narrows as
  // the magnitude grows.
  const int least = lo + 1 - k > 0 ? lo + 1 - k : lo + 3 - k < 0 ? k - 3 - lo : 0;
  const int guess = exponent_width(least);
  if (guess == 0 || mantissa + guess > w) return asterisks(field);

  // The digits end where the exponent field begins; with the narrowest
  // exponent field guessed, they move left when the actual one is wider.
  char* const f = field.data();
  const int ex = decimal_digits(v.significand, v.exponent, n, f + (w - guess - n));
  const int printed = ex + 1 - k;
  const int ew = exponent_width(printed);
  if (ew == 0 || mantissa + ew > w) return asterisks(field);
  const int first = w - ew - n;  // first digit
  if (ew != guess) std::memmove(f + first, f + first + (ew - guess), n);

  int start;  // first character of sign and mantissa
  if (k <= 0) {
    // [-][0].{-k zeros}{digits}
    const int free = w - (mantissa + ew);
    const bool lead = free >= 2 || (free == 1 && sign == 0);
    const int point = first + k - 1;
    std::fill(f + point + 1, f + first, '0');
    f[point] = '.';
    if (lead) f[point - 1] = '0';
    start = point - (lead ? 1 : 0) - sign;
  } else {
    // [-]{k digits}.{n - k digits}: the first k digits move one column left
    // (with 1P, the usual case, a single digit).
    char* const lead = f + first - 1;
    if (k == 1) {
      lead[0] = lead[1];
    } else {
      std::memmove(lead, lead + 1, static_cast<std::size_t>(k));
    }
    lead[k] = '.';
    start = first - 1 - sign;
  }
  if (sign) f[start] = '-';
  std::fill(f, f + start, ' ');
  write_exponent(f + w - ew, printed, e.letter);
  return true;
}

template <class Real>
bool edit_real(std::span<char> field, const RealEditing& e, const Real& value) {
  // No value has room in a field narrower than its d digits (nor with a negative d).
  const bool impossible = e.d < 0 || static_cast<std::size_t>(e.d) >= field.size();
  const BinaryValue v = unpack(value);
  switch (v.kind) {
    case BinaryValue::Class::nan:
      return edit_special(field, "NaN");
    case BinaryValue::Class::infinity:
      return edit_special(field, v.negative ? "-Infinity" : "Infinity");
    case BinaryValue::Class::zero:
      return impossible ? asterisks(field) : edit_zero(field, e);
    case BinaryValue::Class::finite:
      if (impossible) return asterisks(field);
      break;
  }
  return edit_finite(field, e, v);
}

}  // namespace

bool edit_a(std::span<char> field, std::string_view value) {
  if (field.size() > value.size()) {
    const std::size_t blanks = field.size() - value.size();
    std::fill(field.begin(), field.begin() + blanks, ' ');
    std::memcpy(field.data() + blanks, value.data(), value.size());
  } else {
    std::memcpy(field.data(), value.data(), field.size());
  }
  return true;
}

bool edit_i(std::span<char> field, int m, std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[10];  // the digits end at the end of the array
  char* first = std::end(digits);
  for (; magnitude != 0; magnitude /= 10) *--first = static_cast<char>('0' + magnitude % 10);
  const int count = static_cast<int>(std::end(digits) - first);
  const int shown = std::max(count, std::max(m, 0));
  const int needed = shown + (value < 0 ? 1 : 0);
  const int w = static_cast<int>(field.size());
  if (needed > w) return asterisks(field);
  // [blanks][-][zeros up to m digits][digits]
  char* const f = field.data();
  for (int i = 0; i < w - needed; ++i) f[i] = ' ';
  if (value < 0) f[w - needed] = '-';
  for (int i = w - shown; i < w - count; ++i) f[i] = '0';
  for (int i = 0; i < count; ++i) f[w - count + i] = first[i];
  return true;
}

bool edit_e(std::span<char> field, const RealEditing& e, float value) { return edit_real(field, e, value); }
bool edit_e(std::span<char> field, const RealEditing& e, double value) { return edit_real(field, e, value); }
bool edit_e(std::span<char> field, const RealEditing& e, const quad::Binary128& value) {
  return edit_real(field, e, value);
}

}  // namespace format
