// The tabulation of one range into the results unit: a column header, then
// for every x of the range (xStart, xStart + xStep, ... accumulated, one
// rounding per addition) a row with x, its exponent E and ULP(x), and a line
// that says how x + ULP(x) and x + ULP(x)/2 compare with x; a line of hyphens
// before every row whose ULP differs from the row before.
//
// The argument is the range array of the kind: xStart, xEnd, xStep.
#pragma once

#include <cstdint>

#include "quad/binary128.h"

// The results unit: the dialog opens it on the results file, the tabulation
// writes its tables there.
constexpr std::int32_t RESULTS_UNIT = 1;

void PRINT_ULP4(const float (&range)[3]);
void PRINT_ULP8(const double (&range)[3]);
void PRINT_ULP16(const quad::Binary128 (&range)[3]);
