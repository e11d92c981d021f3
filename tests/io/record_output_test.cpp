// Formatted and list-directed WRITE as the bytes that reach a file, the walk
// of a format program behind them, the internal WRITE, and the failures of
// statements and units in a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "support/child_process.h"
#include "support/files.h"
#include "support/report_lines.h"
#include "io/statements.h"
#include "io/unit.h"
#include "rt/diagnostics.h"

namespace {

using format::FormatProgram;
using io::WriteStatement;

using test::read_file;

// A temporary file connected as unit 1.
class RecordFile : public ::testing::Test {
 protected:
  // Creates a fresh temporary file for each test and connects its descriptor as unit 1, so every
  // case writes through the same unit that written() later reads back.
  void SetUp() override {
    // mkstemp replaces the trailing XXXXXX in place, so the pattern must be a writable array;
    // path_ is copied from it afterwards to hold the generated name.
    char pattern[] = "/tmp/record-output-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    path_ = pattern;
    unit_ = &io::connect_unit(1, path_, fd, false);
  }
  // The units are closed before the file is unlinked, so no unit still holds the removed file when
  // the next test connects unit 1 again.
  void TearDown() override {
    io::close_units();
    unlink(path_.c_str());
  }
  std::string written() const { return read_file(path_); }

  std::string path_;
  io::Unit* unit_ = nullptr;
};

// Each text parsed once; statements keep a reference to their program.
const FormatProgram& format(const std::string& text) {
  // Programs live in a static map for the whole process, and std::map never moves its elements, so
  // the returned reference stays valid for statements that keep it.
  static std::map<std::string, FormatProgram> programs;
  // try_emplace keeps the first program stored for a text, so later calls with the same text
  // return that same object.
  return programs.try_emplace(text, FormatProgram::parse(text)).first->second;
}

// Expected row for 1.0, 0 and 1.1920929e-07 with width 1: 1pE16.7 fills columns 1-16, t22 leaves
// columns 17-21 as 5 blanks, I1 puts 0 in column 22, t32 leaves 9 blanks, then E14.7 writes 14
// columns.
const std::string row4 = std::string("   1.0000000E+00") + std::string(5, ' ') + "0" +
                         std::string(9, ' ') + " 1.1920929E-07";

TEST_F(RecordFile, RecordsOfTheConsoleDialogAndTheTable) {
  const FormatProgram &prompt = format("(a\\)"), &prompt_after_line = format("(/a\\)"),
                      &comparison = format("(t3,a, \\)"), &second_part = format("(a, 1pE14.7)"),
                      &row = format("(/, 1pE16.7, t22, I<w>, t32, 1pE14.7)"),
                      &dashes = format("(45('-'))"), &two_texts = format("(/, a, a)"),
                      &header = format("(t3,a, t19,a, t33,a)"), &line = format("(a)");
  // Read through the function handed to each statement whenever the walk reaches I<w>.
  const std::int32_t w = 1;
  const struct {
    const char* name;
    std::function<void()> statements;
    std::string bytes;
  } cases[] = {
      {"prompt left open", [&] { WriteStatement(1, prompt) << "Input: "; }, "Input: "},
      {"(a, \\) is the same prompt", [&] { WriteStatement(1, format("(a, \\)")) << "Input: "; },
       "Input: "},
      {"prompt after an empty line",
       [&] { WriteStatement(1, prompt_after_line) << "Another?"; }, "\r\nAnother?"},
      {"open comparison line, then its second part",
       [&] {
         // The trailing backslash leaves this record open, and t3 makes its first two columns
         // blank. The next statement continues the same line and ends it with CR LF.
         WriteStatement(1, comparison) << "x1 >x";
         WriteStatement(1, second_part) << ";  x2 >x!   x2 =" << 1.0f;
       },
       "  x1 >x;  x2 >x!   x2 = 1.0000000E+00\r\n"},
      {"open comparison line, then a list-directed record",
       [&] {
         WriteStatement(1, comparison) << "x1 >x";
         // A list-directed record after an open line adds its leading blank to that line, giving
         // "x1 >x ;" and not a new record.
         io::write_list(1, {";  x2 =x"});
       },
       "  x1 >x ;  x2 =x\r\n"},
      {"open comparison line, then a row: no empty line",
       [&] {
         WriteStatement(1, comparison) << "x1 <x";
         // The row format starts with "/". With an open record, that slash only ends the open
         // record, so no empty line appears between the two.
         WriteStatement(1, row, {[&] { return w; }}) << 1.0f << 0 << 1.1920929e-07f;
       },
       "  x1 <x\r\n" + row4 + "\r\n"},
      {"a row after a terminated record starts with an empty line",
       [&] {
         WriteStatement(1, line) << "header";
         // Here the previous record is already ended, so the leading "/" writes a whole empty
         // record: two CR LF in a row.
         WriteStatement(1, row, {[&] { return w; }}) << 1.0f << 0 << 1.1920929e-07f;
       },
       "header\r\n\r\n" + row4 + "\r\n"},
      {"open comparison line, then dashes on the same line",
       [&] {
         WriteStatement(1, comparison) << "x1 =x";
         // A statement with no values still runs the literal group, so the 45 hyphens join the
         // open line and end it.
         WriteStatement{1, dashes};
       },
       "  x1 =x" + std::string(45, '-') + "\r\n"},
      {"two texts after an empty record",
       [&] { WriteStatement(1, two_texts) << "Fisier de rezultate: " << "t-4.rez"; },
       "\r\nFisier de rezultate: t-4.rez\r\n"},
      {"column headers of kind 4",
       [&] { WriteStatement(1, header) << " x" << "EXPONENT" << "ULP(x)"; },
       "   x" + std::string(14, ' ') + "EXPONENT" + std::string(6, ' ') + "ULP(x)\r\n"},
      {"empty list-directed record", [] { io::write_list(1, {}); }, " \r\n"},
      {"list-directed text", [] { io::write_list(1, {"ULP =2^(E+1-P)"}); },
       " ULP =2^(E+1-P)\r\n"},
  };
  // Each case starts from an empty file: the unit's descriptor is truncated to 0 and rewound, so
  // written() holds only that case's bytes.
  for (const auto& c : cases) {
    ASSERT_EQ(ftruncate(static_cast<int>(unit_->handle), 0), 0);
    ASSERT_EQ(lseek(static_cast<int>(unit_->handle), 0, SEEK_SET), 0);
    c.statements();
    EXPECT_EQ(written(), c.bytes) << c.name;
  }
}

TEST_F(RecordFile, TheWalk) {
  // The lambdas capture n and width by reference and run in array order, so later cases that set
  // them (0 for n, 4 and then 0 for width) see the values left by earlier ones.
  std::int32_t n = 89;
  std::int32_t width = 1;
  const struct {
    const char* name;
    std::function<void()> statements;
    std::string bytes;
  } cases[] = {
      {"variable repeat count", [&] { WriteStatement(1, format("(<n>('-'))"), {[&] { return n; }}); },
       std::string(89, '-') + "\r\n"},
      {"a width is evaluated when the walk reaches it",
       [&] {
         // A named statement lets the values arrive one at a time, so width can change between
         // them.
         WriteStatement s(1, format("(a, I<w>)"), {[&] { return width; }});
         s << "a";
         // This is set after "a" is written but before the walk reaches I<w>, so the integer is
         // written with width 4: " -12".
         width = 4;
         s << -12;
         // The statement object lives until the end of the lambda, so its record is ended here
         // explicitly.
         s.end();
       },
       "a -12\r\n"},
      {"a scale factor does not reach the next statement",
       [&] {
         // 1P applies only within its statement. The next statement writes 2.5 in the plain E
         // form, " 0.2500000E+01".
         WriteStatement(1, format("(1pE14.7)")) << 2.5;
         WriteStatement(1, format("(E14.7)")) << 2.5;
       },
       " 2.5000000E+00\r\n 0.2500000E+01\r\n"},
      {"a scale factor lasts across reversion",
       [&] { WriteStatement(1, format("(1pE14.7)")) << 2.5 << 0.5; },
       " 2.5000000E+00\r\n 5.0000000E-01\r\n"},
      {"reversion to the whole format", [&] { WriteStatement(1, format("(a, i2)")) << "x" << 1 << "y" << 2; },
       "x 1\r\ny 2\r\n"},
      {"reversion to the last outermost group, with its full count",
       [&] { WriteStatement(1, format("(a, 2(i2), '|')")) << "h" << 1 << 2 << 3 << 4 << 5; },
       "h 1 2|\r\n 3 4|\r\n 5\r\n"},
      {"repeated data descriptor", [&] { WriteStatement(1, format("(3I2)")) << 1 << 2 << 3; },
       " 1 2 3\r\n"},
      {"control descriptors after the last value still act",
       [&] { WriteStatement(1, format("(a, '>', \\, a, '<')")) << "v"; }, "v>"},
      {"nothing after the last value before the next data descriptor",
       [&] { WriteStatement(1, format("(i1, '=', i1, '!')")) << 7; }, "7=\r\n"},
      {"a statement without values stops at the first data descriptor",
       [&] { WriteStatement(1, format("('<', a, '>')")); }, "<\r\n"},
      {"kind 8 and 16 real values",
       [&] {
         // E24.16 under 1P takes 24 columns: 2 blanks and 22 characters. D40.34 takes exactly 40
         // characters (1, point, 34 digits, D+00), so nothing separates the two fields.
         WriteStatement(1, format("(1pE24.16, 1pD40.34)")) << 1.0 << quad::from_words(0, 0, 0, 0x3FFF0000);
       },
       "  1.0000000000000000E+00" "1.0000000000000000000000000000000000D+00\r\n"},
      {"tabbing back overwrites", [&] { WriteStatement(1, format("(a, t2, a)")) << "abc" << "X"; },
       "aXc\r\n"},
      {"tabbing alone never lengthens a record", [&] { WriteStatement(1, format("(a, t10)")) << "ab"; },
       "ab\r\n"},
      {"skipped columns are blank", [&] { WriteStatement(1, format("(t4, a, t2, a)")) << "d" << "b"; },
       " b d\r\n"},
      {"a record grows past 132 columns", [&] { WriteStatement(1, format("(t200, a)")) << "z"; },
       std::string(199, ' ') + "z\r\n"},
      {"a record keeps its columns when it grows",
       [&] { WriteStatement(1, format("(a, t300, a)")) << "abc" << "z"; },
       "abc" + std::string(296, ' ') + "z\r\n"},
      {"a width of 0 passes the walk",
       [&] {
         width = 0;
         WriteStatement(1, format("(a, I<w>, a)"), {[&] { return width; }}) << "a" << 5 << "b";
       },
       "ab\r\n"},
      {"a repeat count below 1 with nothing left to write skips the group",
       [&] { n = 0; WriteStatement(1, format("('<', <n>('-'), '>')"), {[&] { return n; }}); },
       "<>\r\n"},
      {"a group that writes nothing takes one trip, whatever its count",
       [&] {
         // None of the nested groups holds a data descriptor, so each takes one trip despite
         // counts of 2147483647. The 1P inside still applies, giving " 2.5000000E+00" rather than
         // " 0.2500000E+01".
         WriteStatement(1, format("('<', 2147483647(2147483647(2147483647(1p), ())), '>', e14.7)")) << 2.5;
       },
       "<> 2.5000000E+00\r\n"},
      {"a group around a variable count evaluates it on every trip",
       [&] {
         // Counts calls to both variable expressions, with the first function for <n> and the
         // second for <m>.
         std::int32_t evaluations = 0;
         // Trace: <n> is evaluated once and gives 3 trips of the outer group. <m> is evaluated on
         // each of those trips, 3 more, so the total is 4. Its 32768 causes no failure here.
         WriteStatement(1, format("('<', <n>(<m>()), '>')"),
                        {[&] { return ++evaluations, 3; }, [&] { return ++evaluations, 32768; }});
         // Writes the call count as a record of its own, " 4".
         WriteStatement(1, format("(i2)")) << evaluations;
       },
       "<>\r\n 4\r\n"},
      {"a group around a variable scale factor evaluates it on every trip",
       [&] {
         std::int32_t evaluations = 0;
         // The group has count 3, and its variable scale factor is evaluated on each trip, so the
         // count printed next is 3.
         WriteStatement(1, format("('<', 3(<k>P), '>')"), {[&] { return ++evaluations, 1; }});
         WriteStatement(1, format("(i2)")) << evaluations;
       },
       "<>\r\n 3\r\n"},
      {"a long list-directed value goes to a line of its own",
       [&] { io::write_list(1, {std::string(50, 'a'), std::string(40, 'b')}); },
       " " + std::string(50, 'a') + "\r\n " + std::string(40, 'b') + "\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ftruncate(static_cast<int>(unit_->handle), 0), 0);
    ASSERT_EQ(lseek(static_cast<int>(unit_->handle), 0, SEEK_SET), 0);
    c.statements();
    EXPECT_EQ(written(), c.bytes) << c.name;
  }
}

// An internal write fills a string variable. A record shorter than the variable is padded with
// blanks ("8" in a length-3 variable becomes "8  "), and I2 right-justifies 4 as " 4".
TEST(InternalWrite, TheKindAsText) {
  const FormatProgram i1 = FormatProgram::parse("(I1)"), i2 = FormatProgram::parse("(I2)");
  const struct {
    const FormatProgram& format;
    std::string variable;
    std::int32_t value;
    const char* text;
  } cases[] = {
      {i1, "x", 4, "4"}, {i1, "x", 8, "8"}, {i2, "xx", 16, "16"}, {i2, "xx", 4, " 4"},
      {i1, "xxx", 8, "8  "},
  };
  // Each case is taken by value, so its variable can be written in place.
  for (auto c : cases) {
    io::write_internal(c.variable, c.format, c.value);
    EXPECT_EQ(c.variable, c.text);
  }
}

TEST_F(RecordFile, TruncationPendingCutsAnEarlierFileAfterTheFirstRecord) {
  // The literal is 31 characters plus CR LF, which is 33 bytes.
  ASSERT_EQ(write(static_cast<int>(unit_->handle), "an earlier and much longer file\r\n", 33), 33);
  // Rewinding puts the next record over the start of the old contents.
  ASSERT_EQ(lseek(static_cast<int>(unit_->handle), 0, SEEK_SET), 0);
  // With this flag, the first record written cuts the file off at its own end, so "new\r\n" is all
  // that remains of the 33 bytes. The flag is then cleared, and the second record appends.
  unit_->truncation_pending = true;
  WriteStatement(1, format("(a)")) << "new";
  EXPECT_EQ(written(), "new\r\n");
  EXPECT_FALSE(unit_->truncation_pending);
  WriteStatement(1, format("(a)")) << "second";
  EXPECT_EQ(written(), "new\r\nsecond\r\n");
}

// Failures: each ends a real process with its diagnostic and exit status.

// The diagnostic line with its CR CR LF.
std::string severe(int number, const std::string& text, int unit, const std::string& file) {
  // The expected diagnostic line as the process prints it, ending in CR CR LF.
  return test::severe_line(number, text, unit, file) + "\r\r\n";
}

// The platform error line and the diagnostic line.
std::string first_two_lines(const std::string& err) {
  // Cuts after the second newline. If fewer than two are present, the npos + 1 arithmetic wraps to
  // 0 and the result is empty.
  return err.substr(0, err.find('\n', err.find('\n') + 1) + 1);
}

TEST(StatementFailures, EndTheRunWithTheirNumber) {
  const std::string mismatch = "format/variable-type mismatch", syntax = "syntax error in format",
                    value = "variable format expression value error",
                    no_data = "there is no data-edit-descriptor to match a data-item in the I/O list";
  const struct {
    const char* name;
    std::function<void()> statements;
    int status;
    std::string text;
    std::string file;  // what the file holds afterwards
  } cases[] = {
      {"a text for I: the record being built is lost", [] { WriteStatement(1, format("(a, i2)")) << "a" << "b"; }, 61,
       mismatch, ""},
      {"an integer for E", [] { WriteStatement(1, format("(e14.7)")) << 1; }, 61, mismatch, ""},
      {"a real for A", [] { WriteStatement(1, format("(a)")) << 1.0; }, 61, mismatch, ""},
      {"a broken format", [] { WriteStatement(1, format("(a, )")) << "a"; }, 62, syntax, ""},
      {"a width of -1",
       [] { WriteStatement(1, format("(I<w>)"), {[] { return -1; }}) << 1; }, 68, value, ""},
      {"a width of 32768",
       [] { WriteStatement(1, format("(I<w>)"), {[] { return 32768; }}) << 1; }, 68, value,
       ""},
      {"a repeat count of 0 with a value left",
       [] { WriteStatement(1, format("(<n>(a))"), {[] { return 0; }}) << "a"; }, 68, value,
       ""},
      {"values but no data descriptor", [] { WriteStatement(1, format("('x')")) << "a"; }, 105,
       no_data, ""},
      {"a reversion part without data ends the run rather than looping",
       [] { WriteStatement(1, format("(a, 3('-'))")) << "a" << "b"; }, 105, no_data, ""},
      {"the records before a failure are in the file",
       [] { WriteStatement(1, format("(a, /, i1)")) << "done" << "x"; }, 61, mismatch,
       "done\r\n"},
  };
  // Each failure gets its own file, made before the child runs, so the bytes the child left can
  // still be read once the process has ended.
  for (const auto& c : cases) {
    char pattern[] = "/tmp/record-failure-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    const std::string path = pattern;
    const test::ChildRun run = test::run_in_child([&] {
      io::connect_unit(1, path, fd, false);
      c.statements();
    });
    close(fd);
    EXPECT_EQ(run.exit_status, c.status) << c.name;
    // Only the start of stderr is checked, since the diagnostic line comes first.
    EXPECT_TRUE(run.err.starts_with(severe(c.status, c.text, 1, path))) << c.name << ": " << run.err;
    // Records finished before the failure stay in the file. The record that was being built when
    // the failure came is not there.
    EXPECT_EQ(read_file(path), c.file) << c.name;
    unlink(pattern);
  }
}

TEST(StatementFailures, InternalWriteOverflowAndSecondRecord) {
  const struct {
    const char* format;
    std::size_t length;
    int status;
    const char* text;
  } cases[] = {
      {"(I3)", 2, 66, "output statement overflows record"},
      {"(t3, I1)", 2, 66, "output statement overflows record"},
      {"(I1, 'x')", 1, 66, "output statement overflows record"},
      {"(I1, /)", 2, 27, "too many records in I/O statement"},
  };
  for (const auto& c : cases) {
    const test::ChildRun run = test::run_in_child([&] {
      // A fresh variable of question marks per case. (I3) overflows length 2, t3 passes its end,
      // (I1, 'x') needs a second column, and "/" asks for a second record, which fails with 27.
      std::string variable(c.length, '?');
      io::write_internal(variable, format(c.format), 16);
    });
    EXPECT_EQ(run.exit_status, c.status) << c.format;
    EXPECT_TRUE(run.err.starts_with(severe(c.status, c.text, 0, "internal file"))) << run.err
        << c.format;
  }
}

TEST(UnitFailures, WritesTheSystemRefuses) {
  // The console output unit, named CONOUT$ whatever standard output is.
  test::ChildRun run = test::run_in_child([] {
    // The prompt leaves its record open, and the bytes already reach standard output before the
    // descriptor is closed.
    WriteStatement(-1, format("(a\\)")) << "prompt";
    close(STDOUT_FILENO);
    // This write fails on the closed descriptor. The expected stderr is the platform's error text
    // followed by the diagnostic for unit -1.
    WriteStatement(-1, format("(a)")) << "lost";
  });
  EXPECT_EQ(run.out, "prompt");
  EXPECT_EQ(run.exit_status, 38);
  EXPECT_EQ(first_two_lines(run.err),
            "velmar: Bad file descriptor\r\n" + severe(38, "error during write", -1, "CONOUT$"));

  // A full device.
  run = test::run_in_child([] {
    // Every write to /dev/full fails with "No space left on device".
    io::connect_unit(1, "/dev/full", open("/dev/full", O_WRONLY), false);
    io::write_list(1, {"x"});
  });
  EXPECT_EQ(run.exit_status, 38);
  EXPECT_EQ(first_two_lines(run.err),
            "velmar: No space left on device\r\n" + severe(38, "error during write", 1, "/dev/full"));
}

// Counted by the SIGALRM handler. The child exits with 99 if it stays 0, so a passing test proves
// the writes were interrupted.
std::atomic<int> interruptions{0};

TEST(UnitOutput, WritesInterruptedBySignalsAreCompleted) {
  // 8 << 20 is 8,388,608 bytes, large enough that writing to the pipe has to be spread over many
  // calls while the timer fires.
  const std::string big(8 << 20, 'r');
  const test::ChildRun run = test::run_in_child([&] {
    // A signal every 100 us interrupts the writes to the pipe: they come back
    // short or with EINTR, and the rest must follow.
    struct sigaction action {};
    // The sigaction is zero-initialised, so SA_RESTART is not set and interrupted writes return
    // short or with EINTR instead of restarting.
    action.sa_handler = [](int) { interruptions.fetch_add(1); };
    sigaction(SIGALRM, &action, nullptr);
    // Interval and first expiry are both 0 s 100 us.
    const itimerval every{{0, 100}, {0, 100}};
    setitimer(ITIMER_REAL, &every, nullptr);
    io::write_list(-1, {big});
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    _exit(interruptions.load() > 0 ? 0 : 99);
  });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Compares with == so that a failure prints only the size, not 8 MiB of output.
  EXPECT_TRUE(run.out == " " + big + "\r\n") << run.out.size();
}

TEST(UnitFailures, AFileNeverEndsInHalfARecord) {
  char pattern[] = "/tmp/record-failure-XXXXXX";
  const int fd = mkstemp(pattern);
  const std::string path = pattern;
  const test::ChildRun run = test::run_in_child([&] {
    // The file may not grow past 10 bytes: the second record is cut short.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    io::connect_unit(1, path, fd, false);
    // " 12345\r\n" is 8 bytes and fits. The next record, " abcdefgh\r\n", needs 11 more bytes of
    // which only 2 would fit, yet none of it may appear.
    io::write_list(1, {"12345"});
    io::write_list(1, {"abcdefgh"});
  });
  close(fd);
  EXPECT_EQ(read_file(path), " 12345\r\n");
  EXPECT_EQ(run.exit_status, 38);
  EXPECT_EQ(first_two_lines(run.err),
            "velmar: File too large\r\n" + severe(38, "error during write", 1, path));
  unlink(pattern);
}

TEST(UnitFailures, ReadOnlyUnitFailsBeforeWritingAnything) {
  char pattern[] = "/tmp/record-failure-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_EQ(write(fd, "old\r\n", 5), 5);
  const std::string path = pattern;
  const test::ChildRun run = test::run_in_child([&] {
    // The descriptor is opened read-only, and both flags are set on the unit, so the failure must
    // come before any truncation.
    io::Unit& unit = io::connect_unit(1, path, open(path.c_str(), O_RDONLY), false);
    unit.read_only = true;
    unit.truncation_pending = true;
    io::write_list(1, {"new"});
  });
  close(fd);
  EXPECT_EQ(run.exit_status, 47);
  EXPECT_TRUE(run.err.starts_with(severe(47, "write to READONLY file", 1, path))) << run.err;
  // Exit 47 with "old\r\n" intact shows that neither the truncation nor the write reached the
  // file.
  EXPECT_EQ(read_file(path), "old\r\n");
  unlink(pattern);
}

TEST(UnitFailures, CloseFailureIs28WithoutPlatformLineOrTraceback) {
  char pattern[] = "/tmp/record-failure-XXXXXX";
  const int fd = mkstemp(pattern);
  const std::string path = pattern;
  const test::ChildRun run = test::run_in_child([&] {
    io::connect_unit(1, path, fd, false);
    WriteStatement(1, format("(a\\)")) << "open";
    // The unit still holds this descriptor number, so its own close at the end of the run fails.
    close(fd);  // behind the unit's back: its close fails
    // Ending the run closes the units. The expected stderr is exactly one diagnostic line, with no
    // platform line before it.
    rt::stop_run();
  });
  close(fd);
  EXPECT_EQ(run.exit_status, 28);
  EXPECT_EQ(run.err, severe(28, "CLOSE error", 1, path));
  // The bytes of the open record are in the file, but no record end was added.
  EXPECT_EQ(read_file(path), "open");
  unlink(pattern);
}

}  // namespace
