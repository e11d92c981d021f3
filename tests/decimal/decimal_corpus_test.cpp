// The public corpus of decimal strings with their correctly rounded binary32
// and binary64 encodings (testdata/parse-number-fxx), every string of it, and
// the same strings in binary128 against libquadmath.
//
// Strings with more significant digits than the kind takes exactly are
// checked against the oracle given the exact digits and, if any later digit is
// nonzero, a tail small enough to change only a value on a rounding boundary;
// strings whose exponent has more than six significant digits are out of range.
#include "decimal/decimal_to_binary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "quad/real_format.h"
#include "support/real_oracle.h"
#include "support/paths.h"

namespace {

using decimal::Conversion;
using quad::Binary128;
using quad::RealFormat;
using quad::RealLayout;

// A corpus string (C syntax: sign, digits with one point, e and exponent) taken apart.
struct Parsed {
  bool negative = false;
  std::string significant;  // digits from the first nonzero one
  std::int64_t point = 0;   // value = 0.significant * 10^point
  bool exponent_out_of_range = false;
  bool exponent_negative = false;
};

Parsed parse(const std::string& s) {
  Parsed p;
  std::size_t i = 0;
  if (s[i] == '-' || s[i] == '+') p.negative = s[i++] == '-';
  bool after_point = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      after_point = true;
    } else if (p.significant.empty() && s[i] == '0') {
      if (after_point) --p.point;
    } else {
      p.significant += s[i];
      if (!after_point) ++p.point;
    }
  }
  if (i < s.size()) {
    ++i;
    if (s[i] == '-' || s[i] == '+') p.exponent_negative = s[i++] == '-';
    while (i < s.size() && s[i] == '0') ++i;
    const std::string digits = s.substr(i);
    if (digits.size() > 6) {
      p.exponent_out_of_range = true;
    } else if (!digits.empty()) {
      p.point += (p.exponent_negative ? -1 : 1) * std::stoll(digits);
    }
  }
  return p;
}

// The string the kind's rule turns it into, in the oracle's syntax.
template <class Real>
std::string shortened(const Parsed& p, std::size_t exact_digits) {
  if (p.significant.empty()) return p.negative ? "-0" : "0";
  return test::text_with_tail<Real>(
      p.negative, p.significant.substr(0, exact_digits), p.point,
      p.significant.find_first_not_of('0', exact_digits) != std::string::npos);
}

struct Counts {
  int as_encoded = 0;
  int shortened = 0;
  int out_of_range = 0;
};

template <class Real>
void check(const std::string& text, const Parsed& p, std::size_t exact_digits,
           typename RealFormat<Real>::Bits encoded, bool has_encoding, Counts& counts) {
  using L = RealLayout<Real>;
  Real value{};
  const Conversion result = decimal::decimal_to_real(text, value);
  const auto bits = RealFormat<Real>::to_bits(value);
  if (p.exponent_out_of_range) {
    ++counts.out_of_range;
    if (p.exponent_negative) {
      EXPECT_EQ(result, Conversion::ok) << text;
      EXPECT_EQ(bits, p.negative ? L::sign_mask : 0) << text;
    } else {
      EXPECT_EQ(result, Conversion::overflow) << text;
    }
    return;
  }
  typename RealFormat<Real>::Bits expected = encoded;
  if (p.significant.size() > exact_digits || !has_encoding) {
    ++counts.shortened;
    expected = test::oracle_bits<Real>(shortened<Real>(p, exact_digits));
  } else {
    ++counts.as_encoded;
  }
  if ((expected & ~L::sign_mask) == L::exponent_mask) {
    EXPECT_EQ(result, Conversion::overflow) << text;
  } else {
    EXPECT_EQ(result, Conversion::ok) << text;
    EXPECT_EQ(bits, expected) << text;
  }
}

TEST(DecimalCorpus, EveryStringInTheThreeKinds) {
  const std::string dir = test::build_path("data/parse-number-fxx/");
  Counts counts4, counts8, counts16;
  int lines = 0;
  for (const char* name : {"freetype-2-7.txt", "google-wuffs.txt", "lemire-fast-float.txt",
                           "more-test-cases.txt", "tencent-rapidjson.txt"}) {
    std::ifstream in(dir + name);
    ASSERT_TRUE(in) << dir + name;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string hex16, hex32, hex64, text;
      fields >> hex16 >> hex32 >> hex64 >> text;
      ASSERT_FALSE(text.empty()) << line;
      ++lines;
      const Parsed p = parse(text);
      check<float>(text, p, 27, static_cast<std::uint32_t>(std::stoul(hex32, nullptr, 16)), true,
                   counts4);
      check<double>(text, p, 27, std::stoull(hex64, nullptr, 16), true, counts8);
      check<Binary128>(text, p, 54, 0, false, counts16);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(lines, 21000);
  std::printf("%d strings; binary32: %d as encoded, %d shortened, %d out of range; binary64: %d, %d, "
              "%d; binary128 against the oracle: %d, %d out of range\n",
              lines, counts4.as_encoded, counts4.shortened, counts4.out_of_range, counts8.as_encoded,
              counts8.shortened, counts8.out_of_range, counts16.shortened, counts16.out_of_range);
}

}  // namespace
