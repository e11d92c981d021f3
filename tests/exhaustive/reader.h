// Answers that read back to a binary32 value: for a finite x, five decimal
// texts typed as a kind-4 answer, what each must give, and what the program's
// list-directed input gives.
//
//   shortest  the shortest text that round-trips (std::to_chars): exactly x.
//   midpoint  the exact decimal value half-way between x and the next
//             binary32 away from zero, all its digits: the neighbour of the
//             two with the even significand.
//   below, above  the midpoint with one more digit, one unit of that digit
//             below or above it: the neighbour on that side.
//   27 digits above  for a midpoint of more than 27 digits, its first 27
//             digits rounded up: the nearest text above it that the reader
//             keeps whole (see below): the neighbour away from zero.
//
// The next value after the largest finite one is infinity: a text that rounds
// there overflows, which the reader reports as a conversion error (message
// 64). Negative x reads the same texts with a minus sign.
//
// The reader keeps the first 27 significant digits of a text exactly and
// only whether the rest is zero: a text with more digits is read as its first
// 27 digits plus less than any amount. A midpoint needs up to 112 digits, so
// for most of them that value lies below the midpoint, and the reader gives
// the neighbour toward zero where IEEE rounding of all the digits would tie
// to even (midpoint) or go up (above). The expected outcome follows the
// reader's definition; `by_27_digit_rule` marks the texts where it departs
// from IEEE rounding of the whole text, so that a run can count them. The
// fifth text, 27 digits above, is where such a value still reads upward;
// at the largest finite value it is the one that overflows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace exhaustive {

enum class ReadText { shortest, midpoint, below, above, above_in_27_digits };
inline constexpr int read_text_count = 5;

struct ReadOutcome {
  bool overflow = false;  // conversion error 64 (IEEE: infinity)
  std::uint32_t bits = 0; // otherwise the value read
  bool operator==(const ReadOutcome&) const = default;
};

struct ReadCase {
  bool present = true;  // the fifth is only there for a midpoint of more than 27 digits
  std::string text;
  ReadOutcome expected;
  bool by_27_digit_rule = false;  // IEEE rounding of all the digits gives another value
};

// The cases of a finite x (by its bits), in the order of ReadText. Fills
// `cases` in place.
using ReadCases = std::array<ReadCase, read_text_count>;
void read_cases(std::uint32_t x_bits, ReadCases& cases);

// What the program's list-directed input gives for `text` as the one element
// of a kind-4 read; a failure other than conversion error 64 is a difference
// of its own, as `failure` (the message number; 0 for none).
struct ProgramRead {
  ReadOutcome outcome;
  unsigned failure = 0;
};
ProgramRead program_read(std::string_view text);

// The exact decimal value of m * 2^k (0 < m < 2^26, -151 <= k <= 104): its
// digits from the first significant one, down to the units for an integer
// and to the last nonzero one otherwise, and the decimal exponent of the
// first one (value = d.ddd... * 10^exponent).
struct Decimal {
  std::string digits;
  int exponent = 0;
};
void exact_decimal(std::uint32_t m, int k, Decimal& out);

}  // namespace exhaustive
