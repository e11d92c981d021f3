#include "tabulation/width.h"

#include <cmath>
#include <cstdlib>

// The digit count comes from the decimal logarithm in binary32, as the
// tabulation has always computed it: log10 is exact at the powers of ten, so
// 10, 100, 1000 and 10000 count 2, 3, 4 and 5 digits.
std::int32_t WIDTH(const std::int32_t& n) {
  if (n == 0) return 1;
  const float magnitude = static_cast<float>(std::llabs(static_cast<long long>(n)));
  std::int32_t digits = static_cast<std::int32_t>(std::log10(magnitude) + 1.0f);
  if (n < 0) digits += 1;
  return digits;
}
