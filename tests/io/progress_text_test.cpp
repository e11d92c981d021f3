// The texts of a long table's status line: the counts, the percentage
// rounded down, the rate and the time left, and the shorter forms for
// narrower windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "io/progress.h"

namespace {

TEST(ProgressTexts, CountsPercentageRateAndTimeLeft) {
  const struct {
    std::int64_t done, count;
    double rate;
    std::string longest;
  } cases[] = {
      {1, 3, 1, "  1 of 3 rows (33%), 1 rows/s, 0:02 left"},
      {2, 200, 1000, "  2 of 200 rows (1%), 1000 rows/s, 0:00 left"},
      {199, 200, 2, "  199 of 200 rows (99%), 2 rows/s, 0:00 left"},
      {200, 200, 2, "  200 of 200 rows (100%), 2 rows/s, 0:00 left"},
      {60, 3660, 1, "  60 of 3660 rows (1%), 1 rows/s, 1:00:00 left"},
      {1, 3600, 60, "  1 of 3600 rows (0%), 60 rows/s, 0:59 left"},
      {2147483646, 2147483647, 2.5e6, "  2147483646 of 2147483647 rows (99%), 2500000 rows/s, 0:00 left"},
      {10, 100, 2.5, "  10 of 100 rows (10%), 2 rows/s, 0:36 left"},  // a rate's tie goes to even
      {1, 1000, 3.5, "  1 of 1000 rows (0%), 4 rows/s, 4:45 left"},
      {4096, 2147483647, 0.25, "  4096 of 2147483647 rows (0%), 0 rows/s, 596522:05:51 left"},
  };
  for (const auto& c : cases) {
    const io::ProgressTexts texts = io::progress_texts(c.done, c.count, c.rate);
    EXPECT_EQ(texts[0], c.longest);
    const std::string counts = c.longest.substr(0, c.longest.find(')') + 1);
    const std::string time_left = c.longest.substr(c.longest.rfind(','));
    EXPECT_EQ(texts[1], counts + time_left);
    EXPECT_EQ(texts[2], counts);
    const std::string percent = counts.substr(counts.find('(') + 1, counts.find('%') - counts.find('('));
    EXPECT_EQ(texts[3], "  " + percent + " done");
  }
}

}  // namespace
