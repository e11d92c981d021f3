// The row as it must be, from the C library and binary32 arithmetic alone.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "row.h"

namespace exhaustive {
namespace {

constexpr float largest = std::numeric_limits<float>::max();

std::uint32_t bits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// E, the exponent of x = s * 2^E * 1.f: ilogbf's, for zero -126 (the kind 4
// value, which the table uses in every kind), for infinities and NaN -1
// (their EXPONENT is 0).
std::int32_t oracle_exponent(float x) {
  if (x == 0) return -126;
  if (!std::isfinite(x)) return -1;
  return ilogbf(x);
}

// ULP(x) from nextafterf: the gap from |x| to the next binary32 away from
// zero, which is the spacing of the binade of a normal x. The program's
// ULP is 2^(EXPONENT(x) - 24) rounded to binary32, and parts from that gap
//   - at the largest finite value, whose next value is infinity: the
//     program gives the spacing of its binade, the gap below it;
//   - at subnormals: 2^(EXPONENT - 24) is at most 2^-150, which rounds to 0;
//   - at infinities and NaN: EXPONENT is 0, so 2^-24;
// and meets it at zero, where both give the smallest subnormal.
float oracle_ulp(float x) {
  const float magnitude = std::fabs(x);
  if (std::isnan(x) || std::isinf(x)) return 0x1p-24f;
  if (magnitude == largest) return largest - nextafterf(largest, 0.0f);
  if (magnitude != 0 && magnitude < std::numeric_limits<float>::min()) return 0.0f;
  return nextafterf(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
}

// The characters of an E field of width w with 7 digits after the point
// under the scale factor 1: one digit before the point, so 8 significant
// digits, the exponent as a letter, a sign and two digits (every binary32
// exponent has two), right-justified; zero of either sign as 0.0000000E+00;
// infinity and NaN left-aligned after one blank. snprintf's "%.7E" gives the
// digits of a finite nonzero value, rounded to nearest with ties to even.
void append_e_field(std::string& out, float v, int w) {
  char text[32];
  if (std::isnan(v)) {
    std::snprintf(text, sizeof text, " %-*s", w - 1, "NaN");
  } else if (std::isinf(v)) {
    std::snprintf(text, sizeof text, " %-*s", w - 1, v < 0 ? "-Infinity" : "Infinity");
  } else if (v == 0) {
    std::snprintf(text, sizeof text, "%*s", w, "0.0000000E+00");
  } else {
    std::snprintf(text, sizeof text, "%*.7E", w, static_cast<double>(v));
  }
  if (std::strlen(text) != static_cast<std::size_t>(w)) throw std::logic_error("a value overflows its E field");
  out.append(text);
}

// The ULP field: ULP(x) is 0, the smallest subnormal or a normal power of
// two, so each of its few values is printed once, when first met.
void append_ulp_field(std::string& out, float u) {
  const std::uint32_t bits = bits_of(u);
  const bool few = bits <= 1 || (bits & 0x807fffffu) == 0;
  if (!few) return append_e_field(out, u, 14);
  thread_local std::string printed[257];  // by the exponent field; the last for 2^-149
  std::string& field = printed[bits == 1 ? 256 : bits >> 23];
  if (field.empty()) append_e_field(field, u, 14);
  out.append(field);
}

void pad_to_column(std::string& out, std::size_t column) { out.resize(column - 1, ' '); }

Comparison compared(float neighbour, float x) {
  if (neighbour > x) return Comparison::greater;
  if (neighbour == x) return Comparison::equal;
  return Comparison::less_or_unordered;
}

}  // namespace

// The row record: x in columns 1-16 (E16.7), E from column 22 in as many
// columns as its text has, ULP(x) in columns 32-45 (E14.7).
void oracle_row(float x, Row& row) {
  const float u = oracle_ulp(x);
  row.exponent = oracle_exponent(x);
  row.ulp_bits = bits_of(u);

  row.record.clear();
  append_e_field(row.record, x, 16);
  pad_to_column(row.record, 22);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%d", static_cast<int>(row.exponent));
  row.record.append(exponent);
  pad_to_column(row.record, 32);
  append_ulp_field(row.record, u);

  // In binary32: float + float rounds once to binary32, and the half of u
  // stays a float (a plain 0.5 would make it a double).
  const float x1 = x + u;
  const float x2 = x + u * 0.5f;
  row.x1 = compared(x1, x);
  row.x2 = compared(x2, x);
  row.x2_record.clear();
  if (row.x2 == Comparison::greater) {
    row.x2_record.append(x2_greater_text);
    append_e_field(row.x2_record, x2, 14);
  }
}

}  // namespace exhaustive
