/*
 * Runs /bin/sh through test::run_program, feeding standard input from a file and from a pipe, and
 * checks the collected standard output, standard error and exit status.
 */
#include "support/run_program.h"

#include <gtest/gtest.h>

namespace {

TEST(RunProgram, FeedsInputAndCollectsStreamsAndStatus) {
  test::TempDir dir;
  // With `cat`, the output must equal the input for either kind of input.
  for (auto kind : {test::InputKind::file, test::InputKind::pipe}) {
    test::RunOptions options{.directory = dir.path(), .input_kind = kind, .arguments = {"-c", "cat"}};
    const auto r = test::run_program("abc\n", options, "/bin/sh");
    EXPECT_EQ(r.out, "abc\n");
    EXPECT_EQ(r.exit_status, 0);
  }
  // The script writes to both streams and exits 3, so each result is checked on its own.
  test::RunOptions options{.directory = dir.path(), .arguments = {"-c", "cat; echo e >&2; exit 3"}};
  const auto r = test::run_program("line\n", options, "/bin/sh");
  EXPECT_EQ(r.out, "line\n");
  EXPECT_EQ(r.err, "e\n");
  EXPECT_EQ(r.exit_status, 3);
}

}  // namespace
