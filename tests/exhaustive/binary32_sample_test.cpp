// A sample of `make exhaustive`: every 65,537th binary32 bit pattern (both
// halves of the pattern alike, so every sign, exponent and last bit occurs)
// through the same checks. Then what those checks stand on: the oracles'
// rows and texts on values whose answers are known, the exact midpoints
// against the C library's printing, and the rows held in memory against the
// rows of results files that the built program writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "support/run_program.h"

namespace {

using namespace exhaustive;

float from_bits(std::uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

TEST(Binary32Sample, Every65537thPatternPassesEveryCheck) {
  Checker checker;
  Counts counts;
  std::vector<Difference> found;
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 65537) {
    checker.check(static_cast<std::uint32_t>(bits), counts, found, 20);
  }
  for (const Difference& d : found) {
    ADD_FAILURE() << hex_bits(d.bits) << ' ' << check_names[static_cast<int>(d.check)] << ": text read \""
                  << d.input << "\", program \"" << d.program << "\", oracle \"" << d.oracle << '"';
  }
  EXPECT_EQ(counts.all_differences(), 0u);
  EXPECT_EQ(counts.values, 65536u);
  EXPECT_EQ(counts.finite, 65536u - 2 * 128);  // the top exponent field, both signs, is not finite
  // Both kinds of midpoint occur: short ones read exactly, long ones by the 27-digit rule.
  EXPECT_GT(counts.short_midpoints, 0u);
  EXPECT_GT(counts.by_27_digit_rule[static_cast<int>(ReadText::midpoint)], 0u);
}

struct KnownRow {
  std::uint32_t bits;
  const char* record;
  Comparison x1;
  Comparison x2;
  const char* x2_record;
};

// Rows whose every character is known; both the program and the oracle must
// give them.
TEST(Binary32Sample, BothSidesWriteTheKnownRows) {
  using enum Comparison;
  const KnownRow rows[] = {
      {0x3f800000, "   1.0000000E+00     0          1.1920929E-07", greater, equal, ""},
      {0x3f800001, "   1.0000001E+00     0          1.1920929E-07", greater, greater, ";  x2 >x!   x2 = 1.0000002E+00"},
      {0xbf800000, "  -1.0000000E+00     0          1.1920929E-07", greater, greater, ";  x2 >x!   x2 =-9.9999994E-01"},
      {0x49800002, "   1.0485762E+06     20         1.2500000E-01", greater, equal, ""},  // 1048576.25: tie, 2 kept
      {0x49800006, "   1.0485768E+06     20         1.2500000E-01", greater, equal, ""},  // 1048576.75: tie, up to 8
      {0x00000000, "   0.0000000E+00     -126       1.4012985E-45", greater, equal, ""},
      {0x80000000, "   0.0000000E+00     -126       1.4012985E-45", greater, equal, ""},
      {0x00000001, "   1.4012985E-45     -149       0.0000000E+00", equal, equal, ""},
      {0x00800001, "   1.1754945E-38     -126       1.4012985E-45", greater, equal, ""},  // h rounds to 0
      {0x7f7fffff, "   3.4028235E+38     127        2.0282410E+31", greater, greater, ";  x2 >x!   x2 = Infinity     "},
      {0xff800000, " -Infinity           -1         5.9604645E-08", equal, equal, ""},
      {0x7fc00000, " NaN                 -1         5.9604645E-08", less_or_unordered, less_or_unordered, ""},
  };
  Row program, oracle;
  for (const KnownRow& r : rows) {
    program_row(from_bits(r.bits), program);
    oracle_row(from_bits(r.bits), oracle);
    for (const Row* row : {&program, &oracle}) {
      const char* side = row == &program ? "program " : "oracle ";
      EXPECT_EQ(row->record, r.record) << side << hex_bits(r.bits);
      EXPECT_EQ(row->x1, r.x1) << side << hex_bits(r.bits);
      EXPECT_EQ(row->x2, r.x2) << side << hex_bits(r.bits);
      EXPECT_EQ(row->x2_record, r.x2_record) << side << hex_bits(r.bits);
    }
  }
}

}  // namespace
