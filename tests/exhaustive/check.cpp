/*
 * Runs one binary32 pattern through every check and tallies what it finds. `check` compares the
 * program's row with the oracle's for every pattern, then, for finite values only, reads the
 * decimal texts back through the program. Each mismatch is counted by kind, but a `Difference` is
 * built and kept only while `found` holds fewer than `keep`. The lambdas mean the texts are
 * formatted only when they are kept. `Checker` keeps its `Row` and `ReadCases` members between
 * calls, so their strings are reused from one pattern to the next.
 */
#include "check.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace exhaustive {
namespace {

// The bits of +infinity: with the sign cleared, every pattern below this is finite, and every
// pattern at or above it is an infinity or a NaN.
constexpr std::uint32_t infinity_bits = 0x7f800000u;

// The columns of the row's fields: [first, end) from 0.
struct Columns {
  Check check;
  std::size_t first;
  std::size_t end;
};
// The ULP field has no end column, so it runs to the end of the record and catches any difference
// after column 45 as well.
constexpr Columns row_fields[] = {{Check::x_field, 0, 16}, {Check::exponent_field, 16, 31},
                                  {Check::ulp_field, 31, std::string::npos}};

std::string slice(const std::string& text, const Columns& c) {
  // A record shorter than a field's first column gives an empty slice rather than the exception
  // `substr` would throw. For example, a first column of 31 on a 20-character record gives "".
  return c.first >= text.size() ? std::string() : text.substr(c.first, c.end - c.first);
}

std::string comparison_text(const char* name, Comparison c) {
  const char* relation = c == Comparison::greater ? " >x" : c == Comparison::equal ? " =x" : " <x or unordered";
  return std::string(name) + relation;
}

std::string ulp_text(std::uint32_t bits) {
  float u;
  std::memcpy(&u, &bits, sizeof u);
  char text[64];
  // Shows both the bit pattern and the exact value in hexadecimal floating point, so an ULP that
  // is off by a rounding is visible.
  std::snprintf(text, sizeof text, "%s (%a)", hex_bits(bits).c_str(), static_cast<double>(u));
  return text;
}

std::string outcome_text(const ReadOutcome& outcome, unsigned failure) {
  if (failure != 0) return "error " + std::to_string(failure);
  return outcome.overflow ? "overflow (error 64)" : hex_bits(outcome.bits);
}

// Counts the difference; keeps it, made by `make`, while `found` has room.
template <class Make>
void differs(Check check, Counts& counts, std::vector<Difference>& found, std::size_t keep, Make make) {
  ++counts.differences[static_cast<int>(check)];
  if (found.size() < keep) found.push_back(make());
}

}  // namespace

std::string hex_bits(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", bits);
  return text;
}

std::uint64_t Counts::all_differences() const {
  std::uint64_t all = 0;
  for (const std::uint64_t n : differences) all += n;
  return all;
}

Counts& Counts::operator+=(const Counts& other) {
  values += other.values;
  finite += other.finite;
  short_midpoints += other.short_midpoints;
  for (std::size_t i = 0; i < by_27_digit_rule.size(); ++i) by_27_digit_rule[i] += other.by_27_digit_rule[i];
  for (std::size_t i = 0; i < differences.size(); ++i) differences[i] += other.differences[i];
  return *this;
}

void Checker::check(std::uint32_t bits, Counts& counts, std::vector<Difference>& found, std::size_t keep) {
  check_row(bits, counts, found, keep);
  // Clearing the sign lets one comparison serve both signs. For example, 0xff800000 (-infinity)
  // becomes 0x7f800000, which is not below, so it is skipped; `read_cases` would throw on it.
  if ((bits & ~0x80000000u) < infinity_bits) check_reads(bits, counts, found, keep);
}

void Checker::check_row(std::uint32_t bits, Counts& counts, std::vector<Difference>& found, std::size_t keep) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  program_row(x, program_);
  oracle_row(x, oracle_);
  ++counts.values;
  const Row& p = program_;
  const Row& o = oracle_;
  if (p.exponent != o.exponent) {
    differs(Check::exponent, counts, found, keep,
            [&] { return Difference{bits, Check::exponent, {}, std::to_string(p.exponent), std::to_string(o.exponent)}; });
  }
  if (p.ulp_bits != o.ulp_bits) {
    differs(Check::ulp, counts, found, keep,
            [&] { return Difference{bits, Check::ulp, {}, ulp_text(p.ulp_bits), ulp_text(o.ulp_bits)}; });
  }
  // Fields are sliced only when the whole records differ. Each differing field is counted on its
  // own, so one row can add up to three differences.
  if (p.record != o.record) {
    for (const Columns& field : row_fields) {
      if (slice(p.record, field) == slice(o.record, field)) continue;
      differs(field.check, counts, found, keep,
              [&] { return Difference{bits, field.check, {}, slice(p.record, field), slice(o.record, field)}; });
    }
  }
  if (p.x1 != o.x1) {
    differs(Check::x1_comparison, counts, found, keep, [&] {
      return Difference{bits, Check::x1_comparison, {}, comparison_text("x1", p.x1), comparison_text("x1", o.x1)};
    });
  }
  if (p.x2 != o.x2) {
    differs(Check::x2_comparison, counts, found, keep, [&] {
      return Difference{bits, Check::x2_comparison, {}, comparison_text("x2", p.x2), comparison_text("x2", o.x2)};
    });
  } else if (p.x2_record != o.x2_record) {
    differs(Check::x2_field, counts, found, keep,
            [&] { return Difference{bits, Check::x2_field, {}, p.x2_record, o.x2_record}; });
  }
}

void Checker::check_reads(std::uint32_t bits, Counts& counts, std::vector<Difference>& found, std::size_t keep) {
  read_cases(bits, cases_);
  ++counts.finite;
  // An absent fifth case means the midpoint has at most 27 significant digits and is read exactly.
  if (!cases_[static_cast<int>(ReadText::above_in_27_digits)].present) ++counts.short_midpoints;
  for (int i = 0; i < read_text_count; ++i) {
    const ReadCase& c = cases_[i];
    if (!c.present) continue;
    if (c.by_27_digit_rule) ++counts.by_27_digit_rule[i];
    const ProgramRead read = program_read(c.text);
    if (read.failure == 0 && read.outcome == c.expected) continue;
    // The read checks follow the order of `ReadText`, so case i maps to `read_shortest` + i.
    const Check check = static_cast<Check>(static_cast<int>(Check::read_shortest) + i);
    differs(check, counts, found, keep, [&] {
      return Difference{bits, check, c.text, outcome_text(read.outcome, read.failure), outcome_text(c.expected, 0)};
    });
  }
}

}  // namespace exhaustive
