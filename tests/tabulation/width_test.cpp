/*
 * Checks WIDTH against the number of characters in an integer's decimal text, minus sign included:
 * first named row exponents, then every value from -99999 to 99999 against std::to_string.
 */
#include "tabulation/width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Width, ExamplesOfTheRowExponents) {
  struct Case { std::int32_t n; std::int32_t width; };
  for (const Case c : {Case{0, 1}, {7, 1}, {-1, 2}, {-126, 4}, {127, 3}, {-1074, 5}, {-16494, 6},
                       {10, 2}, {100, 3}, {1000, 4}, {10000, 5}, {99999, 5}, {-99999, 6}}) {
    EXPECT_EQ(WIDTH(c.n), c.width) << c.n;
  }
}

TEST(Width, CountsTheCharactersOfEveryIntegerUpTo99999) {
  for (std::int32_t n = -99999; n <= 99999; ++n) {
    ASSERT_EQ(WIDTH(n), static_cast<std::int32_t>(std::to_string(n).size())) << n;
  }
}

}  // namespace
