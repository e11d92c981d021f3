// The whole program as a user runs it: answers on standard input, the
// console output and the results file compared byte for byte with golden
// files (tests/golden/<case>.out and .rez, records ended by CR LF).
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/golden_sessions.h"
#include "support/paths.h"
#include "support/run_program.h"

namespace {

using test::golden;

// The bytes of a line with CR, LF and other control bytes made visible.
std::string visible(const std::string& line) {
  std::string v;
  for (unsigned char c : line) {
    if (c == '\r') v += "\\r";
    else if (c == '\n') v += "\\n";
    else if (c < 32) v += "\\x" + std::to_string(c);
    else v += static_cast<char>(c);
  }
  return v;
}

// Empty when equal; otherwise the first line that differs, both ways.
std::string difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::istringstream e(expected), a(actual);
  std::string el, al;
  for (int line = 1;; ++line) {
    const bool more_e = static_cast<bool>(std::getline(e, el));
    const bool more_a = static_cast<bool>(std::getline(a, al));
    if (!more_e && !more_a) return "the files differ only in their final line break";
    if (el != al || more_e != more_a) {
      return "line " + std::to_string(line) + ":\n  expected |" + (more_e ? visible(el) : "<end>") +
             "|\n  actual   |" + (more_a ? visible(al) : "<end>") + "|";
    }
  }
}

using test::GoldenSession;

class GoldenRun : public testing::TestWithParam<GoldenSession> {};

TEST_P(GoldenRun, ConsoleAndResultsFileMatch) {
  const GoldenSession& c = GetParam();
  for (const auto input_kind : {test::InputKind::file, test::InputKind::pipe}) {
    test::TempDir dir;
    const auto run = test::run_program(c.input, {.directory = dir.path(), .input_kind = input_kind});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(difference(golden(std::string(c.name) + ".out"), run.out), "") << "console";
    EXPECT_EQ(difference(golden(std::string(c.name) + ".rez"), dir.read(c.results_file)), "")
        << c.results_file;
  }
}

INSTANTIATE_TEST_SUITE_P(Dialog, GoldenRun, testing::ValuesIn(test::golden_sessions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogKind, EveryInvalidAnswerFallsBackToKindFour) {
  // A slash alone gives no value at all: the kind starts at 0 and is invalid too.
  for (const char* answer : {"0", "-4", "7", "/"}) {
    test::TempDir dir;
    const auto run = test::run_program(std::string(answer) + "\nk\n0 0 0\n", {.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0) << answer;
    EXPECT_EQ(difference(golden("invalid_kind_zero_step.out"), run.out), "") << answer;
    EXPECT_EQ(difference(golden("invalid_kind_zero_step.rez"), dir.read("k-4.rez")), "") << answer;
  }
}

TEST(DialogStop, ZeroStepsOfEitherSignStopAndNaNStepsDoNot) {
  // "1 2/" leaves the step as it was: zero on the first range.
  struct Case {
    const char* range;
    bool stops;
  };
  for (const Case& c : {Case{"1 2 -0", true}, Case{"1 2 0.0e5", true}, Case{"1 2/", true}, Case{"1 2 NaN", false}}) {
    for (const char* kind : {"4", "8", "16"}) {
      test::TempDir dir;
      const auto run = test::run_program(std::string(kind) + "\ns\n" + c.range + "\nn\n", {.directory = dir.path()});
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.out.find("Apasa orice tasta") == std::string::npos, c.stops) << c.range << " kind " << kind;
    }
  }
}

struct NameCase {
  const char* what;
  std::string base_name;  // as typed
  std::string on_disk;    // the file the open creates
  std::string shown;      // the name in the closing message
};

TEST(DialogFileName, BaseNameToResultsFile) {
  const std::string dir100(100, 'd');
  const NameCase cases[] = {
      {"empty", "", "-4.rez", "-4.rez"},
      // The open drops leading blanks; the closing message keeps them.
      {"blank padded", "  t   ", "t-4.rez", "  t-4.rez"},
      // 252 characters: the name has 258, the open uses its first 256.
      {"long", dir100 + "/" + std::string(151, 'n'), dir100 + "/" + std::string(151, 'n') + "-4.r",
       dir100 + "/" + std::string(151, 'n') + "-4.rez"},
      // 300 characters: the base name keeps 260 and the suffix is lost.
      {"too long", dir100 + "/" + std::string(199, 'n'), dir100 + "/" + std::string(155, 'n'),
       dir100 + "/" + std::string(159, 'n')},
  };
  for (const NameCase& c : cases) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / dir100);
    const auto run = test::run_program("4\n" + c.base_name + "\n1 1 1\nn\n", {.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0) << c.what << ": " << run.err;
    const std::string ending = "\r\nFisier de rezultate: " + c.shown + "\r\n\r\nApasa orice tasta\r\n";
    EXPECT_TRUE(run.out.ends_with(ending)) << c.what << ": " << visible(run.out);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / c.on_disk)) << c.what;
    EXPECT_TRUE(dir.read(c.on_disk).starts_with(" Format: x =s*2^E*Semnificand\r\n")) << c.what;
  }
}

TEST(DialogRanges, EarlierValuesStayWhenAnAnswerLeavesThemOut) {
  // The second answer gives only xStart: xEnd and xStep stay 2 and 1, so the
  // range is 0 to 2 by 1 and not a stop.
  test::TempDir dir;
  const auto run = test::run_program("4\nr\n1 2 1\ny\n0/\nn\n", {.directory = dir.path()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string file = dir.read("r-4.rez");
  for (const char* row : {"   0.0000000E+00     -126", "   1.0000000E+00     0", "   2.0000000E+00     1"})
    EXPECT_NE(file.find(row), std::string::npos) << row;
}

// The row count is ((xEnd - xStart) + xStep) / xStep, one rounding per
// operation in the kind's own arithmetic. Each of these ranges gives another
// count when the quotient is taken first, (xEnd - xStart) / xStep + xStep / xStep.
TEST(DialogRanges, RowCountAddsTheStepBeforeDividing) {
  const struct {
    const char* input;
    const char* file;
    int rows;
    const char* last_x;  // the x of the last row
  } cases[] = {
      {"4\nt\n0 1.5 0.3\nn\n", "t-4.rez", 5, "1.2000000E+00"},
      {"8\nt\n0 0.5 0.1\nn\n", "t-8.rez", 5, "4.0000000000000002E-01"},
      {"16\nt\n0 0.5 0.1\nn\n", "t-16.rez", 5, "4.0000000000000000000000000000000002D-01"},
      {"4\nt\n0 1 0.05\nn\n", "t-4.rez", 20, "9.5000017E-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    test::TempDir dir;
    const auto run = test::run_program(c.input, {.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // A row is the one kind of line that begins with a number.
    std::istringstream lines(dir.read(c.file));
    int rows = 0;
    std::string line, last_x;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string first;
      words >> first;
      if (first.empty() || !(std::isdigit(static_cast<unsigned char>(first[0])) ||
                             (first.size() > 1 && first[0] == '-' && std::isdigit(static_cast<unsigned char>(first[1])))))
        continue;
      ++rows;
      last_x = first;
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(last_x, c.last_x);
  }
}

// Digits beyond the 27th (54th for kind 16) count only as zero or nonzero:
// a nonzero tail never moves the kept digits across a half-way point that
// they do not reach. Each text's kept digits lie just below a half-way point
// that the kept digits followed by one more digit 1 would pass.
TEST(DialogRanges, DigitsBeyondTheKeptOnesOnlyBreakTies) {
  struct Case {
    const char* kind;
    const char* x;
    const char* row;  // the start of the table row of x
  };
  const Case cases[] = {
      {"8", "1.0000000000000185407245112401", "  1.0000000000000184E+00 "},
      {"16", "1.0000000000000000000000000000000010592614694129797191801",
       "1.0000000000000000000000000000000010D+00 "},
      {"4", "7.6422055432194202430513929601e-17", "   7.6422052E-17 "},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const auto run = test::run_program(std::string(c.kind) + "\nt\n" + c.x + " " + c.x + " 1\nn\n",
                                       {.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::string file = dir.read(std::string("t-") + c.kind + ".rez");
    EXPECT_NE(file.find(std::string("\r\n") + c.row), std::string::npos) << c.x << "\n" << file;
  }
}

TEST(DialogTraceback, WriteFailureInATableNamesTheRoutinesOfTheKind) {
  // A file size limit makes a write of the table fail part way (the limit
  // leaves room for the report on the error stream, a file here too): the
  // traceback shows the tabulation routine of the kind above the dialog.
  for (const char* kind : {"4", "8", "16"}) {
    test::TempDir dir;
    const auto run = test::run_program(std::string(kind) + "\nbig\n1 1000 1\nn\n",
                                       {.directory = dir.path(), .in_child = [] {
                                          signal(SIGXFSZ, SIG_IGN);
                                          const rlimit limit{8192, 8192};
                                          setrlimit(RLIMIT_FSIZE, &limit);
                                        }});
    EXPECT_EQ(run.exit_status, 38) << kind;
    const std::string routine = std::string("PRINT_ULP") + kind;
    const auto tabulation = run.err.find(" " + routine + " ");
    const auto dialog = run.err.find(" MAIN_ULP ");
    EXPECT_NE(tabulation, std::string::npos) << run.err;
    EXPECT_NE(dialog, std::string::npos) << run.err;
    EXPECT_LT(tabulation, dialog) << "innermost first";

    // One row per frame: the routine of the kind itself (not the body it
    // shares with the other kinds), at the line of the WRITE that failed.
    std::istringstream rows(run.err.substr(run.err.find("Image ")));
    std::string row;
    std::getline(rows, row);  // the header
    int tabulation_line = 0;
    while (std::getline(rows, row) && row.size() > 1) {
      ASSERT_GE(row.size(), 68u) << row;
      if (row.compare(56, 10, "   Unknown") == 0) continue;
      const std::string name = row.substr(37, 17);
      EXPECT_TRUE(name == (routine + std::string(17 - routine.size(), ' ')) || name == "MAIN_ULP         ") << row;
      if (name.starts_with(routine)) {
        EXPECT_EQ(row.substr(68, 15), "Print_Ulp-3.cpp") << row;
        tabulation_line = std::stoi(row.substr(56, 10));
      }
    }
    std::ifstream source(test::project_path("tabulation/Print_Ulp-3.cpp"));
    std::string text;
    for (int number = 1; number <= tabulation_line && std::getline(source, text); ++number) {
    }
    EXPECT_NE(text.find("RESULTS_UNIT"), std::string::npos) << "line " << tabulation_line << ": " << text;
  }
}

}  // namespace
