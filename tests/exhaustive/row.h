// The row of one binary32 value x, twice: as the program writes it and as
// independent oracles say it must be.
//
//   program_row  the program's own routines: ULP4, the row exponent, WIDTH,
//                the row's record through the kind's row format (the format
//                walk, the record buffer and the field editing that write
//                every results file), the two comparisons with the
//                tabulation's binary32 operations, and x2 through the x2
//                format when it is greater than x.
//   oracle_row   none of that code: the exponent from ilogbf, ULP from
//                nextafterf, the fields from the C library's snprintf with
//                8 significant digits (round to nearest, ties to even) laid
//                into the field as the E editing rules say, the comparisons
//                in binary32 arithmetic written out here.
//
// Where the program's ULP parts from the spacing nextafterf gives (zero,
// subnormals, the largest finite value, infinities and NaN), oracle_row
// follows the program's definition; row.cpp says where and why.
#pragma once

#include <cstdint>
#include <string>

namespace exhaustive {

enum class Comparison { greater, equal, less_or_unordered };

struct Row {
  std::int32_t exponent = 0;  // E
  std::uint32_t ulp_bits = 0; // ULP(x), bit for bit
  std::string record;         // the row's record: x, E and ULP(x) in their columns
  Comparison x1 = Comparison::equal;  // x + ULP(x) against x
  Comparison x2 = Comparison::equal;  // x + ULP(x)/2 against x
  std::string x2_record;      // the x2 part of the comparison line when x2 > x, else empty
};

// Both fill `row` in place, so that a caller that keeps one Row per thread
// allocates nothing per value.
void program_row(float x, Row& row);
void oracle_row(float x, Row& row);

// The text of the x2 part before its value, as the comparison line has it.
inline constexpr const char* x2_greater_text = ";  x2 >x!   x2 =";

}  // namespace exhaustive
