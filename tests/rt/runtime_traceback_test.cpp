// The traceback block from a real walk of the calling thread's stack, and the
// report of processor faults around the main program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "rt/faults.h"
#include "rt/messages.h"
#include "rt/startup.h"
#include "rt/traceback.h"
#include "support/report_lines.h"

namespace {

// The block as the runtime builds it, before the error stream's CR LF.
const std::string header = std::string(test::traceback_header_line) + "\n";

// A frame of the runtime or of the system: module (17), PC (16 uppercase hex
// digits), "Unknown" in the routine (17), line (10) and source columns.
bool is_unknown_row(const std::string& row) {
  if (row.size() != 17 + 2 + 16 + 2 + 17 + 2 + 10 + 2 + 7) return false;
  for (std::size_t i = 19; i < 35; ++i)
    if (!std::isdigit(static_cast<unsigned char>(row[i])) && (row[i] < 'A' || row[i] > 'F')) return false;
  const std::string rest = "  Unknown" + std::string(10, ' ') + "  " + "   Unknown" + "  " + "Unknown";
  return row.substr(17, 2) == "  " && row.substr(35) == rest;
}

std::vector<std::string> rows_of(const std::string& block) {
  std::vector<std::string> rows;
  std::size_t start = header.size();
  while (start < block.size()) {
    const auto end = block.find('\n', start);
    rows.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

__attribute__((noinline)) std::string block_at_depth(int depth) {
  std::string block;
  if (depth == 0)
    rt::append_traceback(block);
  else
    block = block_at_depth(depth - 1);
  asm volatile("");  // no tail call: every level keeps its frame
  return block;
}

TEST(Traceback, HeaderThenOneUnknownRowPerRuntimeFrameOutToTheOutermost) {
  const std::string block = block_at_depth(5);
  ASSERT_EQ(block.substr(0, header.size()), header);
  EXPECT_EQ(header.size(), 80u);  // 79 characters and the line feed
  EXPECT_EQ(block.back(), '\n');
  EXPECT_EQ(block.find("Stack trace terminated abnormally."), std::string::npos);
  const auto rows = rows_of(block);
  ASSERT_GE(rows.size(), 7u);  // the five levels, their caller and the outer frames
  for (const auto& row : rows) EXPECT_TRUE(is_unknown_row(row)) << row;
  // Innermost first: the first row is in this program, the last is outside
  // the C library's start of the thread.
  EXPECT_EQ(rows.front().substr(0, 17), std::string("runtime_traceback_test").substr(0, 17));
}

TEST(Traceback, WalksAThreadOfItsOwnToItsOutermostFrame) {
  std::string block;
  std::thread([&] { block = block_at_depth(2); }).join();
  ASSERT_EQ(block.substr(0, header.size()), header);
  EXPECT_EQ(block.find("Stack trace terminated abnormally."), std::string::npos);
  EXPECT_GE(rows_of(block).size(), 4u);
}

TEST(Traceback, StopsAddingRowsWhenTheReportIsFull) {
  std::string report(16000, 'x');
  rt::append_traceback(report);
  ASSERT_GT(report.size(), 16000u);
  EXPECT_LT(report.size(), 16384u + 120u);  // at most the row that crossed the limit
  std::string deep = block_at_depth(2000);
  EXPECT_LT(deep.size(), 16384u + 120u);
  EXPECT_EQ(deep.find("Stack trace terminated abnormally."), std::string::npos);
}

class Released : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Released, NoBlockOnceTheContextIsReleased) {
  EXPECT_EXIT(
      {
        rt::release_diagnostic_context();
        std::string report = "line\n";
        rt::append_traceback(report);
        std::exit(report == "line\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Processor faults in the main program: a severe report naming the fault,
// with the traceback of the faulting thread, and its number as exit status.
class Faults : public Released {};

__attribute__((noinline)) int recurse_forever(volatile int* previous) {
  volatile int frame[64];
  frame[0] = previous ? previous[0] + 1 : 0;
  if (frame[0] < 0) return 0;  // never: the depth only grows
  return recurse_forever(frame) + frame[1];
}

// Real faults, not caught earlier by the undefined-behaviour checks of the
// sanitizer build.
__attribute__((no_sanitize("undefined"))) void write_through_null() { *static_cast<volatile int*>(nullptr) = 1; }
void overflow_the_stack() { recurse_forever(nullptr); }
__attribute__((no_sanitize("undefined"))) void divide_by_zero() {
  volatile int zero = 0, dividend = 7;
  volatile int quotient = dividend / zero;
  (void)quotient;
}
void illegal_instruction() { __builtin_trap(); }

TEST_F(Faults, EachFaultIsASevereDiagnosticNamingIt) {
  const struct {
    void (*main_program)();
    unsigned number;
    const char* words;
  } cases[] = {
      {write_through_null, rt::fault_invalid_memory_access, "invalid memory access"},
      {overflow_the_stack, rt::fault_stack_overflow, "stack overflow"},
      {divide_by_zero, rt::fault_arithmetic_trap, "arithmetic"},
      {illegal_instruction, rt::fault_illegal_instruction, "illegal instruction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EXIT(
        {
          rt::start_run();
          rt::run_protected(c.main_program);
          std::exit(255);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.number)),
        "^velmar: severe \\(" + std::to_string(c.number) + "\\): [^\r\n]*" + c.words +
            "[^\r\n]*\r\r?\nImage +PC +Routine +Line +Source");
  }
}

TEST_F(Faults, NormalReturnLeavesNoTrace) {
  EXPECT_EXIT(
      {
        rt::start_run();
        rt::run_protected([] {});
        std::exit(rt::finish_run());
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
