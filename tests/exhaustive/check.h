// One binary32 bit pattern through every check: its row (row.h) for every
// pattern, and for a finite value its answers read back (reader.h). The
// program's output is compared with the oracle's, field by field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reader.h"
#include "row.h"

namespace exhaustive {

enum class Check {
  exponent,        // E, as a number
  ulp,             // ULP(x), bit for bit
  x_field,         // columns 1-16 of the row
  exponent_field,  // columns 17-31: E after its blanks
  ulp_field,       // columns 32-45 and the record's end
  x1_comparison,
  x2_comparison,
  x2_field,        // the x2 part when x2 > x
  read_shortest,
  read_midpoint,
  read_below,
  read_above,
  read_above_in_27_digits,
  count
};
inline constexpr std::array<const char*, static_cast<int>(Check::count)> check_names = {
    "exponent",      "ULP",           "x field",       "exponent field", "ULP field",       "x1 comparison",
    "x2 comparison", "x2 field",      "read shortest", "read midpoint",  "read below midpoint", "read above midpoint",
    "read 27 digits above midpoint"};

struct Difference {
  std::uint32_t bits = 0;
  Check check = Check::exponent;
  std::string input;    // the text read, for the reader's checks
  std::string program;  // what the program gives
  std::string oracle;   // what it must give
};

// What a stretch of values came to. Sums of blocks add up.
struct Counts {
  std::uint64_t values = 0;         // rows checked: every pattern
  std::uint64_t finite = 0;         // values whose four answers were read
  std::uint64_t short_midpoints = 0;  // midpoints of at most 27 digits, read exactly
  std::array<std::uint64_t, read_text_count> by_27_digit_rule{};  // reads where IEEE rounding of all digits differs
  std::array<std::uint64_t, static_cast<int>(Check::count)> differences{};

  std::uint64_t all_differences() const;
  Counts& operator+=(const Counts& other);
};

// Checks every pattern of one thread; keeps its working texts between values.
class Checker {
 public:
  // Checks the pattern `bits`; adds to `counts`, and appends its differences
  // to `found` while it holds fewer than `keep`.
  void check(std::uint32_t bits, Counts& counts, std::vector<Difference>& found, std::size_t keep);

 private:
  void check_row(std::uint32_t bits, Counts& counts, std::vector<Difference>& found, std::size_t keep);
  void check_reads(std::uint32_t bits, Counts& counts, std::vector<Difference>& found, std::size_t keep);

  Row program_;
  Row oracle_;
  ReadCases cases_;
};

// "0x3f800000"
std::string hex_bits(std::uint32_t bits);

}  // namespace exhaustive
