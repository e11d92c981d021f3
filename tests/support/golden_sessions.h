// The whole-dialog sessions whose console output and results file are kept
// as golden files (tests/golden/<name>.out and <name>.rez): the answers as
// typed, and the results file the run leaves. The Linux build and the
// Windows build run the same sessions.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/files.h"
#include "support/paths.h"

namespace test {

// The bytes of the golden file `name` (tests/golden/<name>); a test that asks
// for a file that does not exist fails.
inline std::string golden(const std::string& name) {
  const std::filesystem::path path = project_path("tests/golden/" + name);
  EXPECT_TRUE(std::filesystem::exists(path)) << "missing golden file " << name;
  return read_file(path);
}

struct GoldenSession {
  const char* name;          // golden files <name>.out and <name>.rez
  const char* input;         // the answers, as typed
  const char* results_file;  // the file the run leaves
};

inline void PrintTo(const GoldenSession& s, std::ostream* os) { *os << s.name; }

inline constexpr GoldenSession golden_sessions[] = {
    // Kind 4, one range 1 to 2 by 0.5, declined: the 22-line table.
    {"worked_example", "4\nt\n1 2 0.5\nn\n", "t-4.rez"},
    // x = 0; x2 rounding up; a subnormal (no marker: its ULP is 0); the
    // largest finite value (x1 and x2 overflow); x = -1; 0 to 1 by 0.1
    // accumulated (the last row is 1.0000001); a negative step; a step of
    // the wrong sign and a row count beyond 2^31 (no rows); the answers
    // y, Y, yes, Yes continue and an empty line ends.
    {"kind4_edges",
     "4\nedges\n0 0 1\ny\n1.0000001 1.0000001 1\nY\n1e-40 1e-40 1\nyes\n"
     "3.4028235e38 3.4028235e38 1\nYes\n-1 -1 1\ny\n0 1 0.1\ny\n2 1 -0.5\ny\n"
     "1 2 -1\ny\n0 3e9 1\n\n",
     "edges-4.rez"},
    // x = 1; the ULP of 0 with its three-digit exponent; the smallest
    // subnormal; x2 rounding up.
    {"kind8_edges",
     "8\ne8\n1 1 1\ny\n0 0 1\ny\n4.9406564584124654e-324 4.9406564584124654e-324 1\ny\n"
     "1.0000000000000002 1.0000000000000002 1\nn\n",
     "e8-8.rez"},
    // The two-character kind text; x = 1; the asterisk fields: the ULP of
    // 0, negative values, four-digit exponents near 10^-990.
    {"kind16_edges", "16\nt\n1 1 1\ny\n0 0 1\ny\n-1 -1 1\ny\n1e-990 1e-990 1\nn\n", "t-16.rez"},
    // Twenty steps of 1.7e37 towards the largest value: the accumulated x
    // overflows and the last row is +Infinity (E = -1, x1 = x2 = x).
    {"kind4_overflow_to_infinity", "4\ninf\n1.70141161e+37 3.40282347e+38 1.70141161e+37\nn\n", "inf-4.rez"},
    // A zero step on the first range: the five header records only.
    {"invalid_kind_zero_step", "5\nk\n0 0 0\n", "k-4.rez"},
    // A zero step after a range: no closing line, no closing messages.
    {"zero_step_after_range", "4\nz\n1 1 1\ny\n5 6 0\n", "z-4.rez"},
};

}  // namespace test
