// The format notation: what each text parses to, which texts are the same
// program, and which texts are rejected.
#include <gtest/gtest.h>

#include <string>

#include "format/format_program.h"

namespace {

using format::EntryKind;
using format::FormatNumber;

// A variable number shows only its index in angle brackets, so "<w>" reads as "<0>" when it is the
// first variable expression in the text.
std::string number(const FormatNumber& n) {
  return n.is_variable() ? "<" + std::to_string(n.variable) + ">" : std::to_string(n.value);
}

// A compact picture of a program, one token per entry: "/ P1 E16.7 T22 I<0>.1".
std::string describe(const format::FormatProgram& program) {
  // Every rejected text prints as "invalid", which is the single string the rejection test
  // expects.
  if (!program.valid()) return "invalid";
  std::string out;
  for (const format::FormatEntry& e : program.entries()) {
    std::string token;
    // The repeat count is shown only when it is variable or not 1, so "A" and "1A" draw the same
    // token.
    const std::string repeat =
        e.repeat.is_variable() || e.repeat.value != 1 ? number(e.repeat) : "";
    switch (e.kind) {
      case EntryKind::group_begin: token = repeat + "("; break;
      case EntryKind::group_end: token = ")"; break;
      case EntryKind::scale: token = "P" + number(e.number); break;
      case EntryKind::tab: token = "T" + number(e.number); break;
      case EntryKind::slash: token = "/"; break;
      case EntryKind::backslash: token = "\\"; break;
      case EntryKind::literal: token = "'" + e.text + "'"; break;
      case EntryKind::data_a: token = repeat + "A" + (e.has_width ? number(e.width) : ""); break;
      // The ".m" part is always drawn, so an Iw without m shows as Iw.1, as the cases "(I1)" and
      // "(I2)" expect.
      case EntryKind::data_i: token = repeat + "I" + number(e.width) + "." + number(e.digits); break;
      case EntryKind::data_e: token = repeat + "E" + number(e.width) + "." + number(e.digits); break;
      case EntryKind::data_d: token = repeat + "D" + number(e.width) + "." + number(e.digits); break;
      // The format end adds no token. Blanks go only between tokens, so "()" draws as the empty
      // string.
      case EntryKind::format_end: continue;
    }
    out += (out.empty() ? "" : " ") + token;
  }
  return out;
}

std::string parsed(std::string_view text) { return describe(format::FormatProgram::parse(text)); }

// The outer pair of parentheses makes no group entry, so "(a)" draws as a bare "A". A prefix such
// as "1p" becomes its own P1 entry before the data descriptor.
TEST(FormatProgram, EveryFormatOfTheSystemParses) {
  const struct {
    const char* text;
    const char* program;
  } cases[] = {
      {"(a\\)", "A \\"},
      {"(a, \\)", "A \\"},
      {"(/a\\)", "/ A \\"},
      {"(a)", "A"},
      {"(a1)", "A1"},
      {"(I1)", "I1.1"},
      {"(I2)", "I2.1"},
      {"(/,a)", "/ A"},
      {"(/, a, a)", "/ A A"},
      {"(t3,a, \\)", "T3 A \\"},
      {"(t3,a, t19,a, t33,a)", "T3 A T19 A T33 A"},
      {"(t3,a, t26,a, t39,a)", "T3 A T26 A T39 A"},
      {"(t3,a, t40,a, t50,a)", "T3 A T40 A T50 A"},
      {"(a, 1pE14.7)", "A P1 E14.7"},
      {"(a, 1pE23.16)", "A P1 E23.16"},
      {"(a, 1pD40.34)", "A P1 D40.34"},
      {"(/, 1pE16.7, t22, I<w>, t32, 1pE14.7)", "/ P1 E16.7 T22 I<0>.1 T32 P1 E14.7"},
      {"(/, 1pE24.16, t29, I<w>, t38, 1pE23.16)", "/ P1 E24.16 T29 I<0>.1 T38 P1 E23.16"},
      {"(/, 1pD40.34, t44, I<w>, t50, 1pD40.34)", "/ P1 D40.34 T44 I<0>.1 T50 P1 D40.34"},
      {"(45('-'))", "45( '-' )"},
      {"(61('-'))", "61( '-' )"},
      {"(89('-'))", "89( '-' )"},
      {"(<n>('-'))", "<0>( '-' )"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.program) << c.text;
}

// Blanks are ignored everywhere except inside literals, even between the digits of a number, as in
// "E 1 4 . 7". The count of 3 covers the three variable expressions in "(I<w>.<m>, T<c>)".
TEST(FormatProgram, NotationDetails) {
  const struct {
    const char* text;
    const char* program;
  } cases[] = {
      // blanks, case and optional commas
      {"( T 3 , A , \\ )", "T3 A \\"},
      {"(/,A,\\)", "/ A \\"},
      {"(1P,E14.7)", "P1 E14.7"},
      {"(a//a)", "A / / A"},
      {"(E 1 4 . 7)", "E14.7"},
      // literals keep blanks and case; a doubled quote stands for one
      {"(' - ')", "' - '"},
      {"('It''s', \"say \"\"x\"\"\")", "'It's' 'say \"x\"'"},
      {"('')", "''"},
      // scale factors with a sign, Iw.m, repeated data descriptors, Aw
      {"(-2pE14.7, +3P, 0P)", "P-2 E14.7 P3 P0"},
      {"(I4.3, 3A, 2I2, A7)", "I4.3 3A 2I2.1 A7"},
      {"(d40.34)", "D40.34"},
      // variable expressions numbered in order of appearance, wherever a number goes
      {"(I<w>.<m>, T<c>, <r>A<w>, <k>P)", "I<0>.<1> T<2> <3>A<4> P<5>"},
      // nested groups
      {"(2(a, 3(i1)), '-')", "2( A 3( I1.1 ) ) '-'"},
      {"()", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.program) << c.text;
  EXPECT_EQ(format::FormatProgram::parse("(I<w>.<m>, T<c>)").variable_count(), 3);
}

// Eight levels, counting the outer pair, draw as seven visible groups, and a ninth level is
// rejected. Each group's begin and end store each other's index in match, so the loop checks that
// the pairing holds in both directions.
TEST(FormatProgram, GroupsNestEightDeepWithTheOuterPair) {
  EXPECT_EQ(parsed("(((((((( a ))))))))"), "( ( ( ( ( ( ( A ) ) ) ) ) ) )");
  EXPECT_EQ(parsed("((((((((( a )))))))))"), "invalid");
  // the ends of each group point at each other
  const format::FormatProgram program = format::FormatProgram::parse("(a, 2(i1, 3('x')))");
  const auto& entries = program.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == EntryKind::group_begin || entries[i].kind == EntryKind::group_end) {
      const auto other = static_cast<std::size_t>(entries[i].match);
      ASSERT_LT(other, entries.size());
      EXPECT_EQ(static_cast<std::size_t>(entries[other].match), i);
      EXPECT_NE(entries[other].kind, entries[i].kind);
    }
  }
}

// The rejected texts include a repeat or tab of 0, numbers too large for their field, a repeat
// before a literal, a missing width or digit count, and text after the outer group.
TEST(FormatProgram, TextsThatBreakTheNotationAreRejected) {
  const char* cases[] = {
      "",         "a",          "(a",        "a)",          "(a))",     "(a)x",
      "(a,)",     "(,a)",       "(a,,a)",    "(a a)",       "(aa)",     "(a i1)",
      "(x)",      "(f8.2)",     "(E14)",     "(E14.)",      "(E.7)",    "(E14.7E2)",
      "(I)",      "(I.2)",      "(T)",       "(T0)",        "(-1E14.7)", "(1P2)",
      "(-P)",     "('abc)",     "(\"abc')",  "(I<>)",       "(I<w)",    "(0(a))",
      "(0A)",     "(2'x')",     "(a)(a)",    "(E99999.7)",  "(99999999999('-'))",
  };
  for (const char* text : cases) EXPECT_EQ(parsed(text), "invalid") << text;
}

// In each case the expected answer is whether the rightmost top-level group has a data descriptor.
// When the format has no inner group, the whole format decides instead.
TEST(FormatProgram, ReversionPartWithOrWithoutData) {
  const struct {
    const char* text;
    bool has_data;
  } cases[] = {
      {"(a)", true},
      {"(a, 2(i1))", true},
      {"(2(i1), a)", true},
      {"(a, 3('-'))", false},
      {"('x')", false},
      {"(i1, 2(a), '-', 2('='))", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format::FormatProgram::parse(c.text).reversion_has_data(), c.has_data) << c.text;
  }
}

}  // namespace
