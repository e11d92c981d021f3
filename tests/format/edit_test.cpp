// The characters of A, I, E and D fields, byte for byte.
#include "format/edit.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace {

using quad::Binary128;

// Reinterprets the __float128 bits as the program's Binary128 with bit_cast, so one quadmath
// literal can feed the binary128 overload of edit_e unchanged.
Binary128 b128(__float128 x) { return std::bit_cast<Binary128>(x); }
__float128 q(const char* text) { return strtoflt128(text, nullptr); }
// The largest finite binary128: every one of the 112 fraction bits set under the top exponent
// 16383.
const __float128 kMax128 = q("0x1.ffffffffffffffffffffffffffffp16383");

// Edits into a field pre-filled with '?', so that an unwritten position shows.
template <class Real>
std::string edit(int w, int d, int k, const Real& value, char letter = 'E', bool* fitted = nullptr) {
  // The string's size is the field width w, and edit_e writes into all of it. The returned flag is
  // false when the value did not fit. Callers that pass no pointer ignore it.
  std::string field(w, '?');
  const bool ok = format::edit_e(field, format::RealEditing{d, k, letter}, value);
  if (fitted != nullptr) *fitted = ok;
  return field;
}

std::string blanks(int n) { return std::string(n, ' '); }
std::string stars(int n) { return std::string(n, '*'); }

TEST(EditE, WorkedValues) {
  struct Case {
    int kind;  // 4, 8, 16
    __float128 value;
    int w, d;
    char letter;
    std::string field;
  };
  const Case cases[] = {
      {4, 1, 16, 7, 'E', blanks(3) + "1.0000000E+00"},
      {4, q("0x1p-23"), 14, 7, 'E', " 1.1920929E-07"},
      {4, -q("1.5"), 14, 7, 'E', "-1.5000000E+00"},
      {4, q("1048576.25"), 14, 7, 'E', " 1.0485762E+06"},
      {4, q("1048576.75"), 14, 7, 'E', " 1.0485768E+06"},
      {4, std::numeric_limits<float>::max(), 14, 7, 'E', " 3.4028235E+38"},
      {8, 1, 24, 16, 'E', blanks(2) + "1.0000000000000000E+00"},
      {8, q("0x1p-52"), 23, 16, 'E', " 2.2204460492503131E-16"},
      {8, q("0x1p-1074"), 23, 16, 'E', " 4.9406564584124654-324"},
      {16, 1, 40, 34, 'D', "1.0000000000000000000000000000000000D+00"},
      {16, q("0x1p-112"), 40, 34, 'D', "1.9259299443872358530559779425849273D-34"},
      {16, scalbnq(1, -3000), 40, 34, 'D', "8.1285486255577354404718780574685113-904"},
      {16, -1, 40, 34, 'D', stars(40)},
      {16, scalbnq(1, -16494), 40, 34, 'D', stars(40)},
      {4, 0, 14, 7, 'E', " 0.0000000E+00"},
      {4, -q("0.0"), 14, 7, 'E', " 0.0000000E+00"},
      // Edge cases around them.
      {4, 0.1f, 14, 7, 'E', " 1.0000000E-01"},
      {4, -std::numeric_limits<float>::max(), 14, 7, 'E', "-3.4028235E+38"},
      {4, std::numeric_limits<float>::denorm_min(), 14, 7, 'E', " 1.4012985E-45"},
      {8, -q("0x1p-1074"), 23, 16, 'E', "-4.9406564584124654-324"},
      {8, std::numeric_limits<double>::max(), 23, 16, 'E', " 1.7976931348623157+308"},
      {8, q("9.996"), 10, 2, 'E', "  1.00E+01"},  // carry into a new digit
      {8, -q("0.0"), 24, 16, 'E', blanks(2) + "0.0000000000000000E+00"},
      {16, kMax128, 40, 34, 'D', stars(40)},
      {16, kMax128, 41, 34, 'D', "1.1897314953572317650857593266280070+4932"},
      {16, -kMax128, 42, 34, 'D', "-1.1897314953572317650857593266280070+4932"},
      {16, scalbnq(1, -16494), 41, 34, 'D', "6.4751751194380251109244389582276466-4966"},
      {16, q("1e999"), 40, 34, 'D', "1.0000000000000000000000000000000000+999"},
      {16, q("1e-999"), 40, 34, 'D', stars(40)},  // just below 1e-999
      {16, q("1.0000000000000000000000000000000001e-999"), 40, 34, 'D', "1.0000000000000000000000000000000001-999"},
      {16, q("0x1p3322"), 40, 34, 'D', stars(40)},  // about 1.0e1000
      {16, q("1e-1000"), 40, 34, 'D', stars(40)},
      {16, -q("0.0"), 40, 34, 'D', "0.0000000000000000000000000000000000D+00"},
      {16, q("0x1p333"), 40, 34, 'D', "1.7498005798264095394980017816940971+100"},
      {16, q("0x1p329"), 40, 34, 'D', "1.0936253623915059621862511135588107D+99"},
      {16, q("0x1p-333"), 40, 34, 'D', "5.7149369564113749110789177415267048-101"},
      {8, q("5e-324"), 22, 16, 'E', "4.9406564584124654-324"},
      {8, -q("5e-324"), 22, 16, 'E', stars(22)},
      {4, 1, 12, 7, 'E', stars(12)},
  };
  for (const Case& c : cases) {
    std::string got;
    // The kind selects the binary format the __float128 literal is converted to before editing.
    // The float and double cases use literals that are already exact in that format.
    if (c.kind == 4) got = edit(c.w, c.d, 1, static_cast<float>(c.value), c.letter);
    if (c.kind == 8) got = edit(c.w, c.d, 1, static_cast<double>(c.value), c.letter);
    if (c.kind == 16) got = edit(c.w, c.d, 1, b128(c.value), c.letter);
    char text[64];
    // This text only labels a failure and plays no part in the comparison.
    quadmath_snprintf(text, sizeof text, "%.36Qe", c.value);
    EXPECT_EQ(got, c.field) << "kind " << c.kind << " value " << text;
  }
}

// Infinity text counts as fitted even though it does not fill the field with digits. Only the
// asterisk result reports false.
TEST(EditE, FittedIsReported) {
  bool fitted = true;
  EXPECT_EQ(edit(40, 34, 1, b128(-1), 'D', &fitted), stars(40));
  EXPECT_FALSE(fitted);
  EXPECT_EQ(edit(14, 7, 1, 1.0f, 'E', &fitted), " 1.0000000E+00");
  EXPECT_TRUE(fitted);
  EXPECT_EQ(edit(14, 7, 1, -INFINITY, 'E', &fitted), " -Infinity" + blanks(4));
  EXPECT_TRUE(fitted);
}

// NaN is written without its sign, while infinity keeps its sign. Both start after one blank and
// are padded with blanks on the right.
TEST(EditE, InfinityAndNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(edit(14, 7, 1, std::numeric_limits<float>::infinity()), " Infinity" + blanks(5));
  EXPECT_EQ(edit(14, 7, 1, -std::numeric_limits<float>::infinity()), " -Infinity" + blanks(4));
  EXPECT_EQ(edit(14, 7, 1, static_cast<float>(nan)), " NaN" + blanks(10));
  EXPECT_EQ(edit(14, 7, 1, -static_cast<float>(nan)), " NaN" + blanks(10));
  EXPECT_EQ(edit(23, 16, 1, -nan), " NaN" + blanks(19));
  EXPECT_EQ(edit(40, 34, 1, b128(-nanq("")), 'D'), " NaN" + blanks(36));
  EXPECT_EQ(edit(40, 34, 1, b128(-q("inf")), 'D'), " -Infinity" + blanks(30));
  // Too narrow for the text: asterisks, like any other value that does not fit.
  EXPECT_EQ(edit(9, 2, 1, -INFINITY), stars(9));
  EXPECT_EQ(edit(9, 2, 1, static_cast<double>(INFINITY)), " Infinity");
  EXPECT_EQ(edit(3, 0, 1, nan), stars(3));
}

// Scale factors other than 1: E12.4 (and E10.4 for the narrow cases) of 123.456.
TEST(EditE, ScaleFactors) {
  struct Case {
    int w, k;
    double value;
    std::string field;
  };
  const Case cases[] = {
      {12, 0, 123.456, "  0.1235E+03"},
      {12, -1, 123.456, "  0.0123E+04"},
      {12, -3, 123.456, "  0.0001E+06"},
      {12, -4, 123.456, stars(12)},  // no significant digit left
      {12, 2, 123.456, "  12.346E+01"},
      {12, 5, 123.456, "  12346.E-02"},
      {12, 6, 123.456, stars(12)},
      {12, 0, -123.456, " -0.1235E+03"},
      // The optional 0: written when there is room, left out when it would
      // take the last free position of a signed value.
      {10, 0, 123.456, "0.1235E+03"},
      {10, 0, -123.456, "-.1235E+03"},
      {9, 0, 123.456, ".1235E+03"},
      {9, 0, -123.456, stars(9)},
      {11, 0, -123.456, " -.1235E+03"},
      // Rounding under k <= 0 fixes the exponent after the carry.
      {12, 0, 9.99996, "  0.1000E+02"},
      {12, -2, 9.996, "  0.0010E+04"},
      // The exponent printed is e + 1 - k: k = 0 moves 99 to 100.
      {12, 0, 1e99, "  0.1000+100"},
      {12, 1, 1e99, "  1.0000E+99"},
      {12, 0, 1e-100, "  0.1000E-99"},
      {12, 3, 0, "  0.0000E+00"},   // zero always as k = 0
      {12, -9, 0, "  0.0000E+00"},
      {12, 0, -0.0, "  0.0000E+00"},
      {9, 0, 0, ".0000E+00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit(c.w, 4, c.k, c.value), c.field) << "w " << c.w << " k " << c.k << " value " << c.value;
  }
  // Here k = 9 = d+1 with d = 8: nine digits come before the point and none after, and the
  // exponent is -1+1-9 = -9.
  EXPECT_EQ(edit(20, 8, 9, 0.5), blanks(6) + "500000000.E-09") << "k = d + 1: no digit after the point";
  EXPECT_EQ(edit(8, 0, 1, 2.5), "  2.E+00") << "E8.0, tie to even";
  // With k = 0 and d = 0 there are d+k = 0 significant digits, so the field is asterisks.
  EXPECT_EQ(edit(8, 0, 0, 2.5), stars(8)) << "E8.0 with k = 0 has no digit to show";
  EXPECT_EQ(edit(8, -1, 1, 2.5), stars(8)) << "a negative d";
  EXPECT_EQ(edit(8, -1, 1, 0.0), stars(8)) << "a negative d";
  // With k = 0 the exponent of the largest value is 4932+1 = 4933, and four digits take the
  // letter's place. With k = -5 there are five zeros, 31 digits, and an exponent of 4938.
  EXPECT_EQ(edit(45, 36, 0, b128(-kMax128), 'D'), " -0.118973149535723176508575932662800702+4933");
  EXPECT_EQ(edit(45, 36, -5, b128(kMax128), 'D'), "  0.000001189731495357231765085759326628+4938");
}

// A four-digit exponent makes the field one position wider than a three-digit one.
TEST(EditE, FieldTooNarrowForTheExponentForm) {
  // 1e-1000 needs a four-digit exponent: one more character than 1e-999.
  EXPECT_EQ(edit(12, 5, 1, b128(q("1e-1000")), 'D'), "1.00000-1000");
  EXPECT_EQ(edit(11, 5, 1, b128(q("1e-1000")), 'D'), stars(11));
  EXPECT_EQ(edit(11, 5, 1, b128(q("1e-999")), 'D'), "1.00000-999");
  // Rounding carries 9.999999e999 into 1.00000e1000: the wider form decides.
  EXPECT_EQ(edit(12, 5, 1, b128(q("9.999999e999")), 'D'), "1.00000+1000");
  EXPECT_EQ(edit(11, 5, 1, b128(q("9.999999e999")), 'D'), stars(11));
  // With k = -2 there are d+k = 3 digits: 9.9999e996 rounds to 1.00e997, and the printed exponent
  // is 997+1+2 = 1000.
  EXPECT_EQ(edit(14, 5, -2, b128(q("-9.9999e996")), 'D'), " -0.00100+1000");
  EXPECT_EQ(edit(11, 5, 1, b128(q("9.99999e999")), 'D'), "9.99999+999");
  // A printed exponent beyond four digits has no form.
  EXPECT_EQ(edit(5200, 5100, -5099, b128(q("1e4900")), 'D'), stars(5200));
}

// Iw.m pads the digits with zeros to m, and the sign counts toward w. When m = 0, a zero value
// gives an all-blank field. INT32_MIN needs 11 positions. The returned flag must be false exactly
// when the expected field is asterisks.
TEST(EditI, Fields) {
  struct Case {
    int w, m;
    std::int32_t value;
    std::string field;
  };
  const Case cases[] = {
      {1, 1, 0, "0"},        {2, 1, -3, "-3"},   {4, 1, -126, "-126"},
      {3, 1, -126, "***"},   {1, 1, 8, "8"},     {2, 1, 16, "16"},
      {5, 1, 42, "   42"},   {6, 4, -42, " -0042"}, {5, 4, -42, "-0042"},
      {4, 4, -42, "****"},   {3, 0, 0, "   "},  {3, 0, 7, "  7"},
      {11, 1, INT32_MIN, "-2147483648"}, {10, 1, INT32_MIN, stars(10)},
      {10, 1, INT32_MAX, "2147483647"},  {12, 12, 5, "000000000005"},
  };
  for (const Case& c : cases) {
    std::string field(c.w, '?');
    EXPECT_EQ(format::edit_i(field, c.m, c.value), c.field[0] != '*') << c.value;
    EXPECT_EQ(field, c.field) << "I" << c.w << "." << c.m << " of " << c.value;
  }
}

// A longer value keeps its first w characters, and a shorter one is right-justified after blanks.
// Width 0 writes nothing and still reports fitted.
TEST(EditA, Fields) {
  struct Case {
    int w;
    std::string value, field;
  };
  const Case cases[] = {
      {1, "y", "y"}, {3, "y", "  y"}, {2, "yes", "ye"}, {5, " a b ", " a b "}, {0, "abc", ""},
  };
  for (const Case& c : cases) {
    std::string field(c.w, '?');
    EXPECT_TRUE(format::edit_a(field, c.value));
    EXPECT_EQ(field, c.field);
  }
}

}  // namespace
