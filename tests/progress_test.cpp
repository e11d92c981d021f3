// The status line of a long table in a terminal: shown while the table runs,
// gone from the screen afterwards, and never in the way of a report.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/run_program.h"
#include "support/terminal_window.h"

namespace {

using namespace std::chrono_literals;

const std::string status_mark = " rows/s, ";

// A directory whose results file for base name t, kind 4, is the null device:
// long tables cost the terminal's time only.
void results_to_null_device(const test::TempDir& dir) {
  std::filesystem::create_symlink("/dev/null", dir.path() / "t-4.rez");
}

void in_directory(const test::TempDir& dir) {
  if (chdir(dir.path().c_str()) != 0) _exit(126);
}

// The exit status, or 128 + the signal that ended the process.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Answers the kind and the name, then starts a table of `rows` rows.
void start_table(test::TerminalWindow& session, long rows) {
  ASSERT_TRUE(session.wait_for_screen("(4;8;16): ", 0, 20s));
  session.type("4\r");
  ASSERT_TRUE(session.wait_for_screen("(NO extension): ", 0, 20s)) << session.screen();
  session.type("t\r");
  ASSERT_TRUE(session.wait_for_screen("xStep: ", 0, 20s)) << session.screen();
  session.type("1 " + std::to_string(rows) + " 1\r");
}

TEST(TableProgress, ErasedBeforeTheNextOutputSoTheScreenIsAsWithoutIt) {
  // Long enough for the line to show: it waits for about a second of table.
  for (long rows = 500000;; rows *= 4) {
    test::TempDir dir;
    results_to_null_device(dir);
    test::TerminalWindow session({test::program()}, [&] { in_directory(dir); });
    start_table(session, rows);
    ASSERT_TRUE(session.wait_for_screen("Another Range? (Y,y / char):", 0, 300s));
    session.type("n\r");
    ASSERT_TRUE(session.wait_for_screen("Apasa orice tasta", 0, 20s));
    std::this_thread::sleep_for(300ms);  // the wait has taken the terminal's echo away by then
    session.type("x");
    EXPECT_EQ(exit_code(session.wait_status(std::chrono::seconds(60))), 0);
    if (session.screen().find(status_mark) == std::string::npos) {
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
    EXPECT_EQ(test::screen_of(session.screen()), expected);
    // The line said how far the table had come.
    const std::size_t shown = session.screen().find(status_mark);
    const std::size_t start = session.screen().rfind('\r', shown);
    const std::string line = session.screen().substr(start, shown - start);
    EXPECT_NE(line.find(" of " + std::to_string(rows) + " rows ("), std::string::npos) << line;
    break;
  }
}

TEST(TableProgress, AnInterruptDuringTheTableReportsOnACleanLine) {
  test::TempDir dir;
  results_to_null_device(dir);
  test::TerminalWindow session({test::program()}, [&] { in_directory(dir); });
  start_table(session, 2000000000);
  ASSERT_TRUE(session.wait_for_screen(status_mark, 0, 120s));
  session.type("\x03");
  EXPECT_EQ(exit_code(session.wait_status(std::chrono::seconds(60))), 0);
  const std::vector<std::string> screen = test::screen_of(session.screen());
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
  test::TerminalWindow session({test::program()}, [&] { in_directory(dir); });
  start_table(session, 2000000000);
  ASSERT_TRUE(session.wait_for_screen(status_mark, 0, 120s));
  kill(session.pid(), SIGTERM);
  EXPECT_EQ(exit_code(session.wait_status(std::chrono::seconds(60))), 128 + SIGTERM);
  const std::vector<std::string> screen = test::screen_of(session.screen());
  ASSERT_EQ(screen.size(), 3u) << session.screen();
  EXPECT_EQ(screen[2], " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1");
}

}  // namespace
