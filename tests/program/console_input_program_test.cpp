// The built program reading its answers from a redirected file or pipe: the
// end of input at each of its four reads, and the lines it leaves unread.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/paths.h"
#include "support/report_lines.h"

namespace {

using test::first_line;

TEST(ConsoleInputProgram, EndOfInputAtEachReadIs24) {
  const char* answered_before[] = {
      "",                       // the real kind
      "8\n",                    // the base name
      "8\nt\n",                 // a range
      "8\nt\n1 2 0.5\n",        // another range?
  };
  for (test::InputKind kind : {test::InputKind::file, test::InputKind::pipe}) {
    for (const char* input : answered_before) {
      test::TempDir dir;
      const auto run = test::run_program(input, {.directory = dir.path(), .input_kind = kind});
      EXPECT_EQ(run.exit_status, 24) << '"' << input << '"';
      EXPECT_EQ(first_line(run.err), "velmar: severe (24): end-of-file during read, unit -4, file CONIN$")
          << '"' << input << '"';
    }
  }
}

// The shell runs the program and then cat on the same standard input: cat
// gets exactly the lines after the zero-step range.
TEST(ConsoleInputProgram, LeavesTheLinesAfterItsLastReadToTheNextReader) {
  const std::string input = "8 16\r\nt\n1,\n2 0 3\nnext reader 1\n\nnext reader 3";
  for (test::InputKind kind : {test::InputKind::file, test::InputKind::pipe}) {
    test::TempDir dir;
    const auto run = test::run_program(
        input, {.directory = dir.path(), .input_kind = kind, .arguments = {"-c", "\"$0\"; echo \"[$?]\"; cat", test::program()}},
        "/bin/sh");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::string after = "[0]\nnext reader 1\n\nnext reader 3";
    ASSERT_GE(run.out.size(), after.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - after.size()), after);
  }
}

}  // namespace
