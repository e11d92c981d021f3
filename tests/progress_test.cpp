// The status line of a long table in a terminal: shown while the table runs,
// gone from the screen afterwards, and never in the way of a report.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/run_program.h"
#include "support/terminal.h"

namespace {

using namespace std::chrono_literals;

constexpr std::string_view status_mark = " rows/s, ";

// A directory whose results file for base name t, kind 4, is the null device:
// long tables cost the terminal's time only.
void results_to_null_device(const test::TempDir& dir) {
  std::filesystem::create_symlink("/dev/null", dir.path() / "t-4.rez");
}

// Answers the kind and the name, then starts a table of `rows` rows.
void start_table(test::TerminalSession& session, long rows) {
  ASSERT_TRUE(session.read_until("(4;8;16): ", 20s));
  session.type("4\r");
  ASSERT_TRUE(session.read_until("(NO extension): ", 20s)) << session.output();
  session.type("t\r");
  ASSERT_TRUE(session.read_until("xStep: ", 20s)) << session.output();
  session.type("1 " + std::to_string(rows) + " 1\r");
}

TEST(TableProgress, ErasedBeforeTheNextOutputSoTheScreenIsAsWithoutIt) {
  // Long enough for the line to show: it waits for about a second of table.
  for (long rows = 500000;; rows *= 4) {
    test::TempDir dir;
    results_to_null_device(dir);
    test::TerminalSession session(test::program(), {}, dir.path());
    start_table(session, rows);
    ASSERT_TRUE(session.read_until("Another Range? (Y,y / char):", 300s));
    session.type("n\r");
    ASSERT_TRUE(session.read_until("Apasa orice tasta", 20s));
    std::this_thread::sleep_for(300ms);  // the wait has taken the terminal's echo away by then
    session.type("x");
    EXPECT_EQ(session.wait(), 0);
    if (session.output().find(status_mark) == std::string::npos) {
      ASSERT_LT(rows, 100000000) << "no status line in a long table";
      continue;  // a fast machine: a longer table
    }
    const std::vector<std::string> expected = {
        " Input real kind (4;8;16): 4",
        "Input file name (NO extension): t",
        " Input xStart, xEnd (0=stop), xStep: 1 " + std::to_string(rows) + " 1",
        "",
        " Another Range? (Y,y / char):n",
        "",
        "Fisier de rezultate: t-4.rez",
        "",
        "Apasa orice tasta",
    };
    EXPECT_EQ(test::screen_of(session.output()), expected);
    // The line said how far the table had come.
    const std::size_t shown = session.output().find(status_mark);
    const std::size_t start = session.output().rfind('\r', shown);
    const std::string line = session.output().substr(start, shown - start);
    EXPECT_NE(line.find(" of " + std::to_string(rows) + " rows ("), std::string::npos) << line;
    break;
  }
}

TEST(TableProgress, AnInterruptDuringTheTableReportsOnACleanLine) {
  test::TempDir dir;
  results_to_null_device(dir);
  test::TerminalSession session(test::program(), {}, dir.path());
  start_table(session, 2000000000);
  ASSERT_TRUE(session.read_until(status_mark, 120s));
  session.type("\x03");
  EXPECT_EQ(session.wait(), 0);
  const std::vector<std::string> screen = test::screen_of(session.output());
  ASSERT_GE(screen.size(), 5u);
  EXPECT_EQ(screen[2], " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1");
  // The interrupt key echoes as ^C where the status line stood, then the report.
  const std::size_t report = screen[3].find("velmar: error (200): program aborting due to control-C event");
  EXPECT_TRUE(report == 0 || (report != std::string::npos && screen[3].substr(0, report) == "^C")) << screen[3];
  for (const std::string& line : screen) EXPECT_EQ(line.find(status_mark), std::string::npos) << line;
}

// SIGTERM reports nothing, and leaves no status line on the screen either.
TEST(TableProgress, SigtermDuringTheTableLeavesACleanScreen) {
  test::TempDir dir;
  results_to_null_device(dir);
  test::TerminalSession session(test::program(), {}, dir.path());
  start_table(session, 2000000000);
  ASSERT_TRUE(session.read_until(status_mark, 120s));
  kill(session.pid(), SIGTERM);
  EXPECT_EQ(session.wait(), 128 + SIGTERM);
  const std::vector<std::string> screen = test::screen_of(session.output());
  ASSERT_EQ(screen.size(), 3u) << session.output();
  EXPECT_EQ(screen[2], " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1");
}

}  // namespace
