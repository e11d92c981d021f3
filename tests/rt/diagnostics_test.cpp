// Diagnostics and the ends of the run, each in a real process: the exact bytes
// on standard error and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/run_program.h"
#include "io/statements.h"
#include "io/unit.h"
#include "rt/console_events.h"
#include "rt/diagnostics.h"

namespace {

// Every line feed of the report is preceded by a carriage return.
bool text_stream_lines(const std::string& err) {
  for (std::size_t i = 0; i < err.size(); ++i) {
    if (err[i] == '\n' && (i == 0 || err[i - 1] != '\r')) return false;
  }
  return true;
}

TEST(Diagnostics, SevereReportEndsTheRunWithItsNumber) {
  const struct {
    unsigned number;
    std::int32_t unit;
    const char* name;
    std::string line;
  } cases[] = {
      {24, -4, "CONIN$", "velmar: severe (24): end-of-file during read, unit -4, file CONIN$\r\r\n"},
      {59, -4, "CONIN$", "velmar: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\r\r\n"},
      {98, -4, "CONIN$",
       "velmar: severe (98): cannot allocate memory for the file buffer - out of memory, unit -4, "
       "file CONIN$\r\r\n"},
      {29, 1, "/no/such/dir/t-4.rez", "velmar: severe (29): file not found, unit 1, file /no/such/dir/t-4.rez\r\r\n"},
      {30, -2147483647 - 1, "x", "velmar: severe (30): open failure, unit -2147483648, file x\r\r\n"},
  };
  for (const auto& c : cases) {
    const test::ChildRun run = test::run_in_child([&] {
      rt::issue_diagnostic(c.number, {c.unit, c.name});
      io::write_list(-1, {"not reached"});
    });
    EXPECT_EQ(run.exit_status, static_cast<int>(c.number));
    EXPECT_EQ(run.err.substr(0, c.line.size()), c.line);
    EXPECT_TRUE(text_stream_lines(run.err)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(Diagnostics, ErrorSeverityReportsAndReturns) {
  const test::ChildRun run = test::run_in_child([] {
    rt::issue_diagnostic(200, {"control-C"});
    io::write_list(-1, {"after"});
  });
  EXPECT_EQ(run.exit_status, 0);
  const std::string line = "velmar: error (200): program aborting due to control-C event\r\r\n";
  EXPECT_EQ(run.err.substr(0, line.size()), line);
  EXPECT_TRUE(text_stream_lines(run.err)) << run.err;
  EXPECT_EQ(run.out, " after\r\n");
}

TEST(Diagnostics, PlatformErrorLineComesFirstAndIsClearedOnce) {
  const test::ChildRun run = test::run_in_child([] {
    io::Unit& unit = *io::find_unit(-4);
    unit.platform_error = EPIPE;
    io::report_failure(unit, 39);
  });
  EXPECT_EQ(run.exit_status, 39);
  const std::string lines =
      "velmar: Broken pipe\r\nvelmar: severe (39): error during read, unit -4, file CONIN$\r\r\n";
  EXPECT_EQ(run.err.substr(0, lines.size()), lines);
}

TEST(Diagnostics, ReportIsCutAt16384Bytes) {
  const std::string long_name(20000, 'n');
  const test::ChildRun run = test::run_in_child([&] { rt::issue_diagnostic(30, {1, long_name}); });
  EXPECT_EQ(run.exit_status, 30);
  EXPECT_EQ(run.err.size(), 16384u);
  EXPECT_EQ(run.err.substr(0, 48), "velmar: severe (30): open failure, unit 1, file " );
}

TEST(Diagnostics, EndsOfTheRunThatPrintNothing) {
  const struct {
    const char* name;
    void (*end)();
    int status;
  } cases[] = {
      {"stop", [] { rt::stop_run(); }, 0},
      {"end_run", [] { rt::end_run(3); }, 3},
  };
  for (const auto& c : cases) {
    const test::ChildRun run = test::run_in_child([&] {
      static const format::FormatProgram prompt = format::FormatProgram::parse("(a\\)");
      io::WriteStatement(-1, prompt) << "left open";
      c.end();
    });
    EXPECT_EQ(run.exit_status, c.status) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.out, "left open") << c.name;  // closing appends nothing
  }
}

TEST(Diagnostics, OnlyTheFirstCloseAllUnitsWorks) {
  const test::ChildRun run = test::run_in_child([] {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) _exit(99);
    io::connect_unit(7, "seven", pipe_ends[1], false);
    rt::close_all_units();
    // a descriptor that reuses the number is not closed again
    if (dup2(pipe_ends[0], pipe_ends[1]) < 0) _exit(98);
    rt::close_all_units();
    _exit(fcntl(pipe_ends[1], F_GETFD) == 0 ? 0 : 97);
  });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
}

TEST(Diagnostics, AWriteFailingBecauseAnotherThreadEndsTheRunReportsNothing) {
  char pattern[] = "/tmp/diagnostics-XXXXXX";
  const int fd = mkstemp(pattern);
  const std::string path = pattern;
  const test::ChildRun run = test::run_in_child([&] {
    io::connect_unit(1, path, fd, false);
    std::atomic<bool> closed{false};
    std::thread ending([&] {
      rt::close_all_units();
      closed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      _exit(7);  // as the console-event thread ends the run
    });
    while (!closed) std::this_thread::yield();
    io::write_list(1, {"too late"});  // the unit is gone: its write fails
    _exit(99);
  });
  unlink(pattern);
  EXPECT_EQ(run.exit_status, 7);
  EXPECT_EQ(run.err, "");
}

// A line of a file that goes out in two records holds the end of the run:
// another thread's end closes the units once the line is whole, and the
// next record is never written; a writer stuck between the two records holds
// the end a bounded time only.
TEST(Diagnostics, AnEndWaitsForALineLeftOpenButNotForEver) {
  for (const bool stuck : {false, true}) {
    SCOPED_TRACE(stuck ? "the writer is stuck" : "the writer ends its line");
    const test::ChildRun run = test::run_in_child(
        [stuck] {
          io::connect_unit(7, "seven", dup(STDOUT_FILENO), false);
          static const format::FormatProgram open_line = format::FormatProgram::parse("(a\\)");
          io::WriteStatement(7, open_line) << "x1 >x";
          std::atomic<bool> taken{false};
          std::thread([&] {
            rt::take_end_of_run();
            taken = true;
            rt::end_run(7);
          }).detach();
          while (!taken) std::this_thread::yield();
          if (stuck) pause();
          io::write_list(7, {";  x2 =x"});
          io::write_list(7, {"the next line"});
          _exit(99);
        },
        std::chrono::seconds(60));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 7);
    EXPECT_EQ(run.out, stuck ? "x1 >x" : "x1 >x ;  x2 =x\r\n");
  }
}

// The thread of the statements, handed a console event in the middle of its
// own line (as the page hands it), ends the run at once: it cannot finish
// the line, so it never waits for it.
TEST(Diagnostics, TheStatementsOwnEndDoesNotWaitForItsOwnOpenLine) {
  // Well within the hold (half of it), on the child's own clock: a machine
  // that keeps it off the processors does not make it seem to wait.
  const test::ChildRun run = test::run_in_child(
      [] {
        rt::note_the_statements_thread();
        io::connect_unit(7, "seven", dup(STDOUT_FILENO), false);
        static const format::FormatProgram open_line = format::FormatProgram::parse("(a\\)");
        io::WriteStatement(7, open_line) << "x1 >x";
        rt::take_end_of_run();
        rt::end_run(7);
      },
      rt::longest_hold / 2);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 7);
  EXPECT_EQ(run.out, "x1 >x");
}

std::size_t reports_in(const std::string& err) {
  std::size_t n = 0;
  for (auto at = err.find("velmar: "); at != std::string::npos; at = err.find("velmar: ", at + 1)) ++n;
  return n;
}

// Two ends of the run on two threads: a console event and a failing
// statement. Whichever begins first ends the run alone, with its own report
// (a platform error line belongs to the report after it) and its own exit
// status; the other reports nothing.
TEST(Diagnostics, TwoEndsRacingGiveOneReportAndItsExitStatus) {
  const struct {
    const char* what;
    void (*body)();
    int status;
    std::string err_start;
    std::size_t lines;  // platform error line and diagnostic lines
  } cases[] = {
      {"the event comes between the platform line and the report",
       [] {
         rt::issue_platform_error(EIO);
         std::thread([] { rt::console_event_handler(platform::ConsoleEvent::interrupt); }).detach();
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         rt::issue_severe(39, {-4, "CONIN$"});
       },
       39, "velmar: Input/output error\r\nvelmar: severe (39): error during read, unit -4, file CONIN$\r\r\n", 2},
      {"the read fails while the event ends the run",
       [] {
         std::atomic<bool> taken{false};
         std::thread([&] {
           rt::take_end_of_run();
           taken = true;
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
           rt::end_run(2);
         }).detach();
         while (!taken) std::this_thread::yield();
         io::Unit& unit = *io::find_unit(-4);
         unit.platform_error = EIO;
         io::report_failure(unit, 39);
       },
       2, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ChildRun run = test::run_in_child(c.body);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
    EXPECT_EQ(reports_in(run.err), c.lines) << run.err;
  }
}

}  // namespace
