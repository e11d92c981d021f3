// The comparison labels that a table's comparison lines are made of: three
// pairs, one per outcome, the first of each pair for x1 = x + ULP(x) and the
// second for x2 = x + ULP(x)/2. The dialog fills them before anything else;
// the tabulation only reads them.
#pragma once

#include <string_view>

enum COMPARISON_LABEL { X1_GREATER, X2_GREATER, X1_EQUAL, X2_EQUAL, X1_LESS, X2_LESS };

constexpr int LABEL_LENGTH = 5;

inline char COMPARISON_LABELS[6][LABEL_LENGTH] = {};

inline std::string_view LABEL(COMPARISON_LABEL which) {
  return {COMPARISON_LABELS[which], LABEL_LENGTH};
}
