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

using exhaustive::Comparison;  // for GoogleTest's printing

namespace {

using namespace exhaustive;
using enum Comparison;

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

// The midpoints come from decimal arithmetic of the checks' own: each of the
// sample's agrees with the C library's printing of it (exact in binary64).
TEST(Binary32Sample, MidpointsAreTheCLibrarysDigits) {
  Decimal mine;
  char printed[256];
  for (std::uint64_t bits = 0; bits < 0x7f800000; bits += 65537) {
    const auto lower = static_cast<std::uint32_t>(bits);
    const std::uint32_t field = lower >> 23;
    const std::uint32_t s = field == 0 ? lower : (lower & 0x7fffff) | 0x800000;
    const int k = (field == 0 ? -149 : static_cast<int>(field) - 150) - 1;
    exact_decimal(2 * s + 1, k, mine);
    std::snprintf(printed, sizeof printed, "%.130e", std::ldexp(2.0 * s + 1, k));
    std::string digits = std::string(1, printed[0]) + std::string(printed + 2, printed + 132);
    digits.resize(std::max(digits.find_last_not_of('0') + 1, mine.digits.size()), '0');
    ASSERT_EQ(mine.digits, digits) << hex_bits(lower);
    ASSERT_EQ(mine.exponent, std::atoi(printed + 133)) << hex_bits(lower);
  }
}

struct KnownRead {
  std::uint32_t bits;
  ReadText which;
  const char* text;
  ReadOutcome outcome;
  bool by_27_digit_rule;
};

// Texts whose reading is known: the oracle makes them and expects the
// outcome, and the program reads them so.
TEST(Binary32Sample, KnownTextsReadAsExpected) {
  constexpr ReadOutcome overflow{true, 0};
  const KnownRead reads[] = {
      {0x4b800000, ReadText::shortest, "16777216", {false, 0x4b800000}, false},
      {0x4b800000, ReadText::midpoint, "1.6777217e7", {false, 0x4b800000}, false},  // tie: even 16777216
      {0x4b800001, ReadText::midpoint, "1.6777219e7", {false, 0x4b800002}, false},  // tie: even 16777220
      {0x4b800000, ReadText::below, "1.67772169e7", {false, 0x4b800000}, false},
      {0x4b800000, ReadText::above, "1.67772171e7", {false, 0x4b800001}, false},
      {0xcb800000, ReadText::above, "-1.67772171e7", {false, 0xcb800001}, false},
      {0x80000000, ReadText::shortest, "-0", {false, 0x80000000}, false},
      // 2^-150: 105 digits, read as the first 27 and a little more.
      {0x00000000, ReadText::midpoint,
       "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
       {false, 0}, false},
      {0x00000000, ReadText::above,
       "7.006492321624085354618647916449580656401309709382578858785341419448955413429303007433190941810607910156251e-46",
       {false, 0}, true},
      {0x00000000, ReadText::above_in_27_digits, "7.00649232162408535461864792e-46", {false, 1}, false},
      // The largest finite value: the next is infinity, and the 39-digit
      // midpoint reads below it; 27 digits above it overflow.
      {0x7f7fffff, ReadText::midpoint, "3.40282356779733661637539395458142568448e38", {false, 0x7f7fffff}, true},
      {0x7f7fffff, ReadText::above, "3.402823567797336616375393954581425684481e38", {false, 0x7f7fffff}, true},
      {0x7f7fffff, ReadText::above_in_27_digits, "3.40282356779733661637539396e38", overflow, false},
      {0xff7fffff, ReadText::above_in_27_digits, "-3.40282356779733661637539396e38", overflow, false},
  };
  ReadCases cases;
  for (const KnownRead& r : reads) {
    read_cases(r.bits, cases);
    const ReadCase& c = cases[static_cast<int>(r.which)];
    EXPECT_EQ(c.text, r.text) << hex_bits(r.bits);
    EXPECT_EQ(c.expected, r.outcome) << r.text;
    EXPECT_EQ(c.by_27_digit_rule, r.by_27_digit_rule) << r.text;
    const ProgramRead read = program_read(r.text);
    EXPECT_EQ(read.failure, 0u) << r.text;
    EXPECT_EQ(read.outcome, r.outcome) << r.text;
  }
}

// The rows as a results file holds them: each range below is tabulated by
// the built program, and every row record and comparison line of its file
// must be what the checks make of the same accumulated x.
TEST(Binary32Sample, RowsInMemoryAreTheRowsOfAResultsFile) {
  const char* ranges[] = {
      "0 1.1e-44 1.4e-45",                                // zero and subnormals
      "-1.1754939e-38 -1.1754944e-38 -1.4e-45",           // negative subnormals into the normals
      "1048576 1048578 0.125",                            // E field ties
      "-2 -1.9999995 1.1920929e-7",                       // a negative power of two and after
      "1.70141161e+37 3.40282347e+38 1.70141161e+37",     // overflows to infinity
  };
  std::string answers = "4\nt\n";
  for (const char* range : ranges) answers += std::string(range) + (range == ranges[4] ? "\nn\n" : "\ny\n");
  test::TempDir dir;
  ASSERT_EQ(test::run_program(answers, {.directory = dir.path()}).exit_status, 0);
  const std::string file = dir.read("t-4.rez");

  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < file.size(); at = end + 2) {
    end = file.find("\r\n", at);
    lines.push_back(file.substr(at, end - at));
  }
  const std::string header = "   x              EXPONENT      ULP(x)";
  int range = -1, rows = 0;
  float x = 0, step = 0;
  Row row;
  for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
    if (lines[i] == header) {
      std::string text = ranges[++range];
      x = from_bits(program_read(text.substr(0, text.find(' '))).outcome.bits);
      step = from_bits(program_read(text.substr(text.rfind(' ') + 1)).outcome.bits);
    }
    if (range < 0 || !lines[i].empty()) continue;
    program_row(x, row);
    const char* x1 = row.x1 == greater ? "x1 >x" : row.x1 == equal ? "x1 =x" : "x1 <x";
    const std::string x2 = row.x2 == equal ? " ;  x2 =x" : row.x2_record;
    EXPECT_EQ(lines[i + 1], row.record) << hex_bits(std::bit_cast<std::uint32_t>(x));
    EXPECT_EQ(lines[i + 3], "  " + std::string(x1) + x2) << hex_bits(std::bit_cast<std::uint32_t>(x));
    x += step;
    ++rows;
  }
  EXPECT_EQ(range, 4);
  EXPECT_EQ(rows, 9 + 4 + 17 + 5 + 20);
}

}  // namespace
