// Decimal to integer and decimal to real conversion: the syntax, the special
// values, the named edge cases of console input, and the long-input rules.
#include "decimal/decimal_to_binary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "quad/real_format.h"
#include "support/real_oracle.h"

namespace {

using decimal::Conversion;
using quad::Binary128;
using quad::RealFormat;
using quad::RealLayout;
using test::oracle_bits;

// A typed fixture with no members: it only makes each TYPED_TEST below run once for float, once
// for double and once for Binary128.
template <class Real>
class DecimalToReal : public ::testing::Test {};
using RealKinds = ::testing::Types<float, double, Binary128>;
TYPED_TEST_SUITE(DecimalToReal, RealKinds);

// Returns the raw bit pattern rather than the value, so the expectations tell -0 from +0 and can
// compare NaNs. A status other than ok is recorded as a failure, but the bits of value, which
// starts as Real{}, are still returned.
template <class Real>
typename RealFormat<Real>::Bits convert_bits(const std::string& text) {
  Real value{};
  const Conversion result = decimal::decimal_to_real(text, value);
  EXPECT_EQ(result, Conversion::ok) << text;
  return RealFormat<Real>::to_bits(value);
}

// Texts of our syntax and the text of the same value in the oracle's syntax.
TYPED_TEST(DecimalToReal, ExponentFormsAndMantissaFormsGiveTheValue) {
  struct Case { const char* text; const char* same_as; };
  // Each case pairs text in the converter's syntax with text the oracle reads as the same value. A
  // bare sign can mark the exponent ("1.5+3" is 1500), e, d and q work in either case, and a
  // marker with no digits after it ("1.5e", "2D") means exponent zero. Zeros before the exponent
  // digits are skipped. A zero with a huge exponent stays a signed zero, and so does a tiny value
  // with a seven-digit negative exponent.
  for (const Case c : {Case{"1.5+3", "1500"}, {"1.5E3", "1500"}, {"1.5e+3", "1500"},
                       {"1.5d3", "1500"}, {"1.5D+3", "1500"}, {"1.5q3", "1500"}, {"1.5Q3", "1500"},
                       {"1.5-3", "0.0015"}, {"1.5e-3", "0.0015"}, {"15d-4", "0.0015"},
                       {"1.5e", "1.5"}, {"1.5q", "1.5"}, {"2D", "2"}, {"1.", "1"}, {".5", "0.5"},
                       {"-.5", "-0.5"}, {"+8", "8"}, {"08", "8"}, {"0008.5000", "8.5"},
                       {"0.000125", "1.25e-4"}, {"-1.25E+0", "-1.25"},
                       {"1e0000000000000000000000000005", "1e5"},  // leading zeros do not count
                       {"0", "0"}, {"000.000", "0"}, {"-0", "-0"}, {"-0.0e5", "-0"}, {"+0", "0"},
                       {"0e999999", "0"}, {"-0e-999999", "-0"},
                       {"5e-1000000", "0"}, {"-5e-1234567", "-0"},  // seven digits, negative
                       {"-0e-1000000", "-0"},
                       {"Inf", "inf"}, {"infinity", "inf"}, {"INF", "inf"}, {"-Inf", "-inf"},
                       {"+InFiNiTy", "inf"}}) {
    SCOPED_TRACE(c.text);
    const auto expected = oracle_bits<TypeParam>(c.same_as);
    EXPECT_EQ(convert_bits<TypeParam>(c.text), expected);
  }
}

TYPED_TEST(DecimalToReal, RejectsMalformedTextAndLeavesTheValue) {
  // Rejected texts include empty or sign-only text, a doubled or dangling exponent marker or
  // point, whitespace on either side, stray characters, hexadecimal, and partial or extended
  // spellings of Inf and NaN.
  for (const char* text :
       {"", "+", "-", ".", "+.", "-.e5", "e5", "E", "1e5e5", "1..5", "1.2.3", "1.5e+", "1.5e-",
        "1.5+", "1.5-", "1,5", " 1", "1 ", "1\r", "1.5x", "1e5.0", "1e5+1", "--1", "+-1",
        "1e--5", "1.5ee3", "1.5ed3", "0x10", "Infin", "NaNa", "in", "n", "Infinit", "-nan(1)",
        "Inf5", "+-Inf", "1Inf", "1/2", "1*2"}) {
    SCOPED_TRACE(text);
    // Bit pattern 7 has a zero exponent field, so it is a subnormal in every kind; finding it
    // unchanged afterwards shows the rejected conversion did not write to value.
    TypeParam value = RealFormat<TypeParam>::from_bits(7);
    EXPECT_EQ(decimal::decimal_to_real(text, value), Conversion::invalid);
    EXPECT_EQ(RealFormat<TypeParam>::to_bits(value), 7u);
  }
}

// "1e999999" overflows by magnitude. With seven exponent digits the text overflows even for a zero
// significand, whereas "0e999999" above gives 0. A negative seven-digit exponent instead gives a
// signed zero, as in the first test.
TYPED_TEST(DecimalToReal, ReportsOverflowForHugeExponentsEvenOfZero) {
  // Six exponent digits are read as a number; seven make the value out of range.
  for (const char* text : {"1e999999", "-1e999999", "1e1000000", "0e1000000", "-0.0e+1234567"}) {
    TypeParam value = RealFormat<TypeParam>::from_bits(7);
    EXPECT_EQ(decimal::decimal_to_real(text, value), Conversion::overflow) << text;
    EXPECT_EQ(RealFormat<TypeParam>::to_bits(value), 7u) << text;
  }
}

TYPED_TEST(DecimalToReal, NaNHasTheSignBitSetUnlessThePlusSignIsWritten) {
  using L = RealLayout<TypeParam>;
  struct Case { const char* text; bool sign_bit; };
  for (const Case c : {Case{"NaN", true}, {"nan", true}, {"-NaN", true}, {"-nAn", true},
                       {"+NaN", false}, {"+nan", false}}) {
    // A NaN without "+" gets the sign bit, so even a plain "NaN" reads as a negative quiet NaN.
    EXPECT_EQ(convert_bits<TypeParam>(c.text), (c.sign_bit ? L::sign_mask : 0) | L::quiet_nan)
        << c.text;
  }
}

// Named values at the edges of binary32, in the forms a user types them.
TEST(DecimalToBinary32, EdgeCasesOfConsoleInput) {
  struct Case { const char* text; std::uint32_t bits; };
  // Binary32 keeps 24 bits. 16777217 = 2^24 + 1 lies halfway between 2^24 and 2^24 + 2, so it goes
  // to the even 2^24 (0x4B800000). 16777219 lies between 16777218, whose last significand bit is
  // odd, and 16777220, so it goes up to 0x4B800002.
  for (const Case c : {Case{"16777217", 0x4B800000},       // tie: to the even 16777216
                       {"16777219", 0x4B800002},           // tie: to the even 16777220
                       {"16777218.5", 0x4B800001},         // above the tie
                       {"0.1", 0x3DCCCCCD},
                       {"1e-46", 0x00000000}, {"-1e-46", 0x80000000},
                       {"1.4e-45", 0x00000001},            // smallest subnormal
                       {"7.1e-46", 0x00000001},            // just above half of it
                       {"7e-46", 0x00000000},              // just below half of it
                       {"1.1754942e-38", 0x007FFFFF},      // largest subnormal
                       {"1.17549435e-38", 0x00800000},     // smallest normal
                       {"3.4028235e38", 0x7F7FFFFF},       // largest finite
                       {"3.40282356779733661637539395e38", 0x7F7FFFFF},  // below the threshold
                       // Above the threshold, but the 28th digit only counts as nonzero.
                       {"3.402823567797336616375393955e38", 0x7F7FFFFF},
                       {"-3.4028235e+38", 0xFF7FFFFF}}) {
    EXPECT_EQ(convert_bits<float>(c.text), c.bits) << c.text;
  }
  // Each of these texts lies at or past the overflow threshold, so only the status is checked. The
  // last one is the 27-digit neighbour of the finite case above.
  for (const char* text : {"1e39", "-1e39", "3.4028236e38", "3.40282356779733661637539396e38"}) {
    float value = 0;
    EXPECT_EQ(decimal::decimal_to_real(text, value), Conversion::overflow) << text;
  }
}

TEST(DecimalToBinary64, EdgeCasesOfTheRange) {
  struct Case { const char* text; std::uint64_t bits; };
  // 9007199254740993 = 2^53 + 1 is a tie between 2^53 and 2^53 + 2 and goes to the even 2^53. The
  // two ...e-324 texts straddle half the smallest subnormal: the one above it rounds to 1 and the
  // one below rounds to zero, keeping its sign.
  for (const Case c : {Case{"9007199254740993", 0x4340000000000000},  // tie to even
                       {"4.9e-324", 1}, {"2.4703282292062328e-324", 1},
                       {"2.4703282292062327e-324", 0}, {"-2.4703282292062327e-324", 1ull << 63},
                       {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF},
                       {"2.2250738585072014e-308", 0x0010000000000000},
                       {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF},
                       {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF}}) {
    EXPECT_EQ(convert_bits<double>(c.text), c.bits) << c.text;
  }
  for (const char* text : {"1.7976931348623159e308", "1e309", "1e400"}) {
    double value = 0;
    EXPECT_EQ(decimal::decimal_to_real(text, value), Conversion::overflow) << text;
  }
}

TEST(DecimalToBinary128, RoundsThirtyFourDigitInputsAndTiesToEven) {
  // Binary128 keeps 113 bits, so 2^113 + 1 ties between 2^113 and 2^113 + 2 and goes to 2^113,
  // while 2^113 + 3 goes to 2^113 + 4. Here the oracle supplies the expected bits.
  for (const char* text :
       {"10384593717069655257060992658440193",   // 2^113 + 1: tie to even 2^113
        "10384593717069655257060992658440195",   // 2^113 + 3: tie to even 2^113 + 4
        "1.189731495357231765085759326628007e4932",  // largest finite
        "6.475175119438025110924438958227646552e-4966",  // smallest subnormal
        "3.2375875597190125554622194791138232e-4966",    // just above half of it
        "1.1897314953572317650857593266280070734e4932",  // just below the overflow threshold
        "0.1", "3.141592653589793238462643383279503"}) {
    EXPECT_EQ(convert_bits<Binary128>(text), oracle_bits<Binary128>(text)) << text;
  }
  Binary128 value{};
  // One unit above the 38-digit text that still rounds to the largest finite value, this one is
  // past the threshold.
  EXPECT_EQ(decimal::decimal_to_real("1.1897314953572317650857593266280070735e4932", value),
            Conversion::overflow);
  EXPECT_EQ(decimal::decimal_to_real("1e4933", value), Conversion::overflow);
}

// Millions of digits and zeros: linear time, and no counter overflows.
TYPED_TEST(DecimalToReal, ReadsVeryLongTexts) {
  const std::string zeros(3'000'000, '0');
  const std::string some_zeros(900'000, '0');
  // 0.(900000 zeros)1 is 10^-900001, and the six-digit exponent 900001 brings it back to exactly
  // 1; the next line does the same with the zeros before the point.
  EXPECT_EQ(convert_bits<TypeParam>("0." + some_zeros + "1e900001"), oracle_bits<TypeParam>("1"));
  EXPECT_EQ(convert_bits<TypeParam>("1" + some_zeros + "e-900000"), oracle_bits<TypeParam>("1"));
  // Three million zeros before and after "25." must not count as significant digits, and must not
  // overflow a position counter.
  EXPECT_EQ(convert_bits<TypeParam>(zeros + "25." + zeros), oracle_bits<TypeParam>("25"));
  EXPECT_EQ(convert_bits<TypeParam>("-0." + zeros + "1"), oracle_bits<TypeParam>("-0"));
  // Millions of digits: the first ones exactly, the rest as one nonzero digit.
  const std::size_t exact = std::is_same_v<TypeParam, Binary128> ? 54 : 27;
  // Only the first 27 (or 54 for Binary128) digits are kept exactly; every later 3 counts just as
  // nonzero, which is what a single trailing 1 after the kept digits also expresses to the oracle.
  EXPECT_EQ(convert_bits<TypeParam>("0." + std::string(3'000'000, '3')),
            oracle_bits<TypeParam>("0." + std::string(exact, '3') + "1"));
  TypeParam value{};
  // 1 followed by three million zeros is 10^3000000, which overflows every kind.
  EXPECT_EQ(decimal::decimal_to_real("1" + zeros, value), Conversion::overflow);
}

TEST(DecimalToInt32, ReadsTheWholeRangeAndRejectsTheRest) {
  struct Case { const char* text; Conversion result; std::int32_t value; };
  // Unlike decimal_to_real, decimal_to_int32 skips leading spaces and tabs. It still rejects
  // trailing ones, a point and an exponent. Leading zeros do not count toward overflow, and
  // -2147483648 is reachable although its magnitude exceeds the largest positive value.
  for (const Case c : {Case{"8", Conversion::ok, 8}, {"+8", Conversion::ok, 8},
                       {"08", Conversion::ok, 8}, {"  -4", Conversion::ok, -4},
                       {"\t 16", Conversion::ok, 16}, {"-0", Conversion::ok, 0},
                       {"2147483647", Conversion::ok, 2147483647},
                       {"-2147483648", Conversion::ok, INT32_MIN},
                       {"0000000000000000000000002147483647", Conversion::ok, 2147483647},
                       {"2147483648", Conversion::overflow, 7},
                       {"-2147483649", Conversion::overflow, 7},
                       {"99999999999999999999999999", Conversion::overflow, 7},
                       {"", Conversion::invalid, 7}, {"  ", Conversion::invalid, 7},
                       {"+", Conversion::invalid, 7}, {"8 ", Conversion::invalid, 7},
                       {"8.0", Conversion::invalid, 7}, {"8e0", Conversion::invalid, 7},
                       {"8abc", Conversion::invalid, 7}, {"--8", Conversion::invalid, 7},
                       {"Inf", Conversion::invalid, 7}, {"NaN", Conversion::invalid, 7}}) {
    // The 7 in the overflow and invalid rows checks that a failed conversion leaves value
    // untouched.
    std::int32_t value = 7;
    EXPECT_EQ(decimal::decimal_to_int32(c.text, value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
