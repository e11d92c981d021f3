// The Windows program end to end under wine, run as a user runs it: answers
// in a file, on a pipe, or typed at a console (a pseudo-terminal, the only way
// wine gives a program a console), its two streams and the results file
// compared byte for byte with the golden files of the Linux build.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/golden_sessions.h"
#include "support/process.h"
#include "support/program_clock.h"
#include "support/report_lines.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::read_file;
using test::write_file;

using test::golden;

// The program's directories, open to all (the case run as nobody needs one).
class TempDir : public test::TempDir {
 public:
  TempDir() : test::TempDir("ulp-windows-") {
    fs::permissions(path(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec, fs::perm_options::add);
  }
};

// The name wine shows for a Linux path: its drive Z: is the root.
std::string windows_name(const fs::path& path) {
  std::string name = "Z:" + path.string();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when it did not end in time
};

// Waits for the child, killing it after `limit`: its exit status, -1 when it
// did not end in time or a signal ended it. The limit is on the program's
// clock (ProgramClock): a machine that keeps wine's processes off its
// processors for a while does not count against them.
int finish(pid_t pid, std::chrono::seconds limit) {
  for (test::ProgramClock clock(pid); !test::has_ended(pid) && clock.elapsed() < limit;)
    std::this_thread::sleep_for(10ms);
  const test::Ended ended = test::wait_process(pid, 1s);
  return ended.timed_out ? -1 : test::exit_status(ended.status);
}

// The wine prefix of the series of tests under way (cmake/wine-server.sh), or
// the build tree's.
std::string test_prefix() {
  const char* prefix = std::getenv("ULP_WINE_PREFIX");
  return prefix != nullptr && *prefix != '\0' ? prefix : ULP_WINE_PREFIX;
}

struct Launch {
  fs::path directory;
  int input = -1;               // the descriptor to become standard input
  fs::path out, err;            // files for standard output and error
  std::string prefix = test_prefix();
  std::function<void()> in_child{};
  bool new_session = false;     // the input is a terminal to become the controlling one
  bool output_to_input = false; // standard output and error go to the input's terminal, not to files
  std::vector<std::string> program{ULP_WINDOWS_PROGRAM};  // the Windows program and its arguments
  std::string runner = ULP_WINE_RUN;  // the script that runs it under wine

  std::vector<std::string> arguments() const {
    std::vector<std::string> list{runner, prefix};
    list.insert(list.end(), program.begin(), program.end());
    return list;
  }
};

pid_t launch(const Launch& how) {
  return test::start_process(how.arguments(), [&] {
    if (how.new_session) {
      setsid();
      ioctl(how.input, TIOCSCTTY, 0);
    }
    if (chdir(how.directory.c_str()) != 0) _exit(126);
    const int out = how.output_to_input ? how.input : open(how.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = how.output_to_input ? how.input : open(how.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(how.input, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (how.in_child) how.in_child();
  });
}

enum class Input { file, pipe };

// Who runs the Windows program, and from where: the build tree's runner,
// program and wine prefix, or copies of them elsewhere.
struct Runner {
  std::string script = ULP_WINE_RUN;
  std::string program = ULP_WINDOWS_PROGRAM;
  std::string prefix = test_prefix();
  std::function<void()> in_child{};  // runs in the child before the runner starts
};

Outcome run_ulp_once(const std::string& input, const fs::path& directory, Input kind, const Runner& runner,
                     std::chrono::seconds limit) {
  TempDir streams;
  Launch how{directory, -1, streams.path() / "out", streams.path() / "err", runner.prefix, runner.in_child};
  how.program = {runner.program};
  how.runner = runner.script;
  int pipe_ends[2] = {-1, -1};
  if (kind == Input::file) {
    write_file(streams.path() / "in", input);
    how.input = open((streams.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
  } else {
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
    how.input = pipe_ends[0];
  }
  const pid_t pid = launch(how);
  close(how.input);
  if (kind == Input::pipe) {
    signal(SIGPIPE, SIG_IGN);
    (void)!write(pipe_ends[1], input.data(), input.size());
    close(pipe_ends[1]);
  }
  Outcome run;
  run.status = finish(pid, limit);
  run.out = read_file(how.out);
  run.err = read_file(how.err);
  return run;
}

// Runs ulp.exe once more when wine failed to start it. On a loaded machine
// wine now and then ends a start with status 1 and not a word, before the
// program runs; the program itself never ends with 1 in silence (its one
// status 1, the break key, comes with a report). Each such start is said
// on the standard error, as the runner says those of the test programs.
Outcome run_ulp(const std::string& input, const fs::path& directory, Input kind = Input::file,
                const Runner& runner = {}, std::chrono::seconds limit = 60s) {
  for (int tries = 0;; ++tries) {
    Outcome run = run_ulp_once(input, directory, kind, runner, limit);
    if (run.status != 1 || !run.out.empty() || !run.err.empty() || tries == 2) return run;
    std::cerr << "run_ulp: wine ended with status 1 before ulp.exe started; starting it again (" << tries + 1
              << " of 2)\n";
  }
}

using test::first_line;

const std::string traceback_header = test::traceback_header();

// The rows of the first traceback block of `report`, without their CR LF.
std::vector<std::string> traceback_rows(const std::string& report) {
  std::vector<std::string> rows;
  auto at = report.find(traceback_header);
  if (at == std::string::npos) return rows;
  at += traceback_header.size();
  while (at < report.size()) {
    const auto end = report.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    rows.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  return rows;
}

// ---- Dialog: the golden sessions of the Linux build, byte for byte ---------

using test::GoldenSession;

class DialogGolden : public testing::TestWithParam<GoldenSession> {};

TEST_P(DialogGolden, ConsoleAndResultsFileMatch) {
  const GoldenSession& c = GetParam();
  for (const Input kind : {Input::file, Input::pipe}) {
    TempDir dir;
    const Outcome run = run_ulp(c.input, dir.path(), kind);
    const char* how = kind == Input::file ? "from a file" : "from a pipe";
    EXPECT_EQ(run.status, 0) << how << "\n" << run.err;
    EXPECT_EQ(run.err, "") << how;
    EXPECT_EQ(run.out, golden(std::string(c.name) + ".out")) << how;
    EXPECT_EQ(read_file(dir.path() / c.results_file), golden(std::string(c.name) + ".rez")) << how;
  }
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogGolden, testing::ValuesIn(test::golden_sessions),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows line ends in the answers: the carriage return before each line
// feed is dropped, so the session is the worked example's.
TEST(DialogInput, AnswersEndedByCarriageReturnAndLineFeed) {
  TempDir dir;
  const Outcome run = run_ulp("4\r\nt\r\n1 2 0.5\r\nn\r\n", dir.path(), Input::pipe);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, golden("worked_example.out"));
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"), golden("worked_example.rez"));
}

// A start that wine failed (status 1, not a word) is made again, up to
// twice: a runner that fails its first start gives the whole run, and one
// that fails every start gives its status after three starts.
TEST(DialogStart, ARunThatWineFailedToStartIsStartedAgain) {
  for (const bool fails_always : {false, true}) {
    SCOPED_TRACE(fails_always ? "fails every start" : "fails the first start");
    TempDir dir, scripts;
    const fs::path script = scripts.path() / "failing-run.sh";
    const fs::path starts = scripts.path() / "starts";
    write_file(script, "#!/bin/sh\necho >> '" + starts.string() + "'\n" +
                           (fails_always ? std::string("exit 1\n")
                                         : "[ \"$(wc -l < '" + starts.string() + "')\" -gt 1 ] || exit 1\nexec '" +
                                               std::string(ULP_WINE_RUN) + "' \"$@\"\n"));
    fs::permissions(script, fs::perms::owner_all);
    const Outcome run = run_ulp("4\nt\n1 2 0.5\nn\n", dir.path(), Input::file, Runner{.script = script.string()});
    const std::string started = read_file(starts);
    EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), fails_always ? 3 : 2);
    EXPECT_EQ(run.status, fails_always ? 1 : 0) << run.err;
    if (!fails_always) {
      EXPECT_EQ(run.out, golden("worked_example.out"));
    }
  }
}

// From a file or a pipe the bytes of a base name are read in the system's
// ANSI code page (1252 in wine's default locale), as the A functions read
// them: E9 is e acute.
TEST(DialogInput, AnAccentedBaseNameFromAPipeIsReadInTheAnsiCodePage) {
  TempDir dir;
  const Outcome run = run_ulp("4\n\xe9t\xe9\n1 2 0.5\nn\n", dir.path(), Input::pipe);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir.path() / "\u00e9t\u00e9-4.rez"), golden("worked_example.rez"));
}

// ---- Failures: end of input, the open's failures, the read-only fallbacks ---

// The line of the main program's row in a report, 0 when there is none.
int main_program_line(const std::string& report) {
  int line = 0;
  for (const std::string& row : traceback_rows(report)) {
    if (row.size() < 68) continue;
    if (row.substr(0, 17) == "ulp.exe          " && row.substr(37, 17) == "MAIN_ULP         " &&
        row.substr(68) == "main-ULP-2.cpp")
      line = std::stoi(row.substr(56, 10));
  }
  return line;
}

std::string source_line(int number) {
  std::ifstream source(std::string(ULP_SOURCE_DIR) + "/tabulation/main-ULP-2.cpp");
  std::string text;
  for (int n = 1; n <= number && std::getline(source, text); ++n) {
  }
  return text;
}

TEST(FailuresEndOfInput, AtEachPromptGives24WithTheMainProgramAtItsRead) {
  const char* inputs[] = {"", "4\n", "4\nt\n", "4\nt\n1 2 0.5\n"};
  std::set<int> lines;  // of the file cases
  for (const char* input : inputs) {
    for (const Input kind : {Input::file, Input::pipe}) {
      TempDir dir;
      const Outcome run = run_ulp(input, dir.path(), kind);
      const std::string what = "after \"" + std::string(input) + "\"" + (kind == Input::file ? " from a file" : " from a pipe");
      EXPECT_EQ(run.status, 24) << what;
      // wine reports the end of a pipe as the end of the data, not as a failure:
      // no platform error line comes first.
      EXPECT_EQ(first_line(run.err), "velmar: severe (24): end-of-file during read, unit -4, file CONIN$") << what;
      EXPECT_EQ(run.err.find("velmar: severe (24): end-of-file during read, unit -4, file CONIN$\r\r\n"), 0u) << what;
      ASSERT_NE(run.err.find(traceback_header), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("Stack trace terminated abnormally."), std::string::npos) << run.err;
      for (const std::string& row : traceback_rows(run.err)) {
        EXPECT_EQ(row.substr(17, 2), "  ") << row;
        EXPECT_EQ(row.substr(35, 2), "  ") << row;
      }
      const int line = main_program_line(run.err);
      ASSERT_GT(line, 0) << what << "\n" << run.err;
      EXPECT_NE(source_line(line).find("read"), std::string::npos) << "line " << line << ": " << source_line(line);
      if (kind == Input::file) lines.insert(line);
    }
  }
  EXPECT_EQ(lines.size(), 4u) << "each prompt has a read of its own";
}

TEST(FailuresEndOfInput, TheResultsFileKeepsWhatWasWritten) {
  TempDir dir;
  const Outcome run = run_ulp("4\nt\n1 2 0.5\n", dir.path());
  EXPECT_EQ(run.status, 24);
  const std::string full = golden("worked_example.rez");
  // Everything but the closing line of hyphens.
  const std::string kept = read_file(dir.path() / "t-4.rez");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(full.substr(0, kept.size()), kept);
  EXPECT_LT(kept.size(), full.size());
}

// A write of a table that fails part way (the file-size limit passes through
// wine to the system's write; the limit leaves room for the report, a file
// here too): the traceback shows the tabulation routine of the kind, with the
// line of its write, above the dialog's row.
TEST(FailuresTraceback, AWriteFailureInATableNamesTheRoutineOfTheKind) {
  Runner limited{.in_child = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
  }};
  for (const std::string kind : {"4", "8", "16"}) {
    TempDir dir;
    const Outcome run = run_ulp(kind + "\nbig\n1 1000 1\nn\n", dir.path(), Input::file, limited);
    EXPECT_EQ(run.status, 38) << kind << "\n" << run.err;
    const std::string routine = "PRINT_ULP" + kind;
    int tabulation_line = 0;
    std::size_t tabulation_row = 0, dialog_row = 0;
    const std::vector<std::string> rows = traceback_rows(run.err);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string& row = rows[i];
      if (row.size() < 68) continue;
      if (row.substr(37, 17) == routine + std::string(17 - routine.size(), ' ')) {
        EXPECT_EQ(row.substr(68), "Print_Ulp-3.cpp") << row;
        tabulation_line = std::stoi(row.substr(56, 10));
        tabulation_row = i + 1;
      }
      if (row.substr(37, 17) == "MAIN_ULP         ") dialog_row = i + 1;
    }
    ASSERT_GT(tabulation_line, 0) << kind << "\n" << run.err;
    EXPECT_GT(main_program_line(run.err), 0) << run.err;
    EXPECT_LT(tabulation_row, dialog_row) << "innermost first";
    std::ifstream source(std::string(ULP_SOURCE_DIR) + "/tabulation/Print_Ulp-3.cpp");
    std::string text;
    for (int n = 1; n <= tabulation_line && std::getline(source, text); ++n) {
    }
    EXPECT_NE(text.find("RESULTS_UNIT"), std::string::npos) << "line " << tabulation_line << ": " << text;
  }
}

// The traceback reads the program's own file by its name, whatever its
// script and length: a copy of the program in a folder named in Romanian, or
// in one whose full name is longer than 260 characters, still names the main
// program and the line of its read.
TEST(FailuresTraceback, TheProgramInAFolderNamedInAnyScriptOrLongerThan260Characters) {
  TempDir copies;
  const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'd') + "/" + std::string(60, 'd') + "/" +
                           std::string(60, 'd');
  for (const std::string folder : {"\u0219tiin\u021b\u0103", deep.c_str()}) {
    const fs::path program = copies.path() / folder / "ulp.exe";
    fs::create_directories(program.parent_path());
    fs::copy_file(ULP_WINDOWS_PROGRAM, program);
    if (folder == deep) {
      ASSERT_GT(windows_name(program).size(), 260u);
    }
    TempDir dir;
    const Outcome run = run_ulp("", dir.path(), Input::file, {.program = program.string()});
    EXPECT_EQ(run.status, 24) << run.err;
    EXPECT_GT(main_program_line(run.err), 0) << folder << "\n" << run.err;
  }
}

struct OpenCase {
  std::string kind;
  std::string base;
  int number;
  const char* text;
  std::string shown;  // the name in the diagnostic; empty: the absolute name of the file
};

// A base name of 255 characters with kind 16: the open takes the first 256
// characters of the results file's name, one component too long for any
// system, which the diagnostic names as prepared (its absolute form is
// longer than 256 characters).
TEST(FailuresOpen, NotFoundBadNameAndDenied) {
  const OpenCase cases[] = {
      {"4", "missing/t", 29, "file not found", ""},
      {"4", "t<", 43, "file name specification error", ""},
      {"4", "a|b", 43, "file name specification error", ""},
      {"4", "d", 9, "permission to access file denied", ""},  // d-4.rez is a directory
      {"16", std::string(255, 'a'), 43, "file name specification error", std::string(255, 'a') + "-"},
  };
  for (const OpenCase& c : cases) {
    TempDir dir;
    fs::create_directory(dir.path() / "d-4.rez");
    const Outcome run = run_ulp(c.kind + "\n" + c.base + "\n", dir.path());
    EXPECT_EQ(run.status, c.number) << c.base << "\n" << run.err;
    const std::string name = c.shown.empty() ? windows_name(dir.path() / (c.base + "-4.rez")) : c.shown;
    EXPECT_EQ(first_line(run.err), test::severe_line(c.number, c.text, 1, name)) << c.base;
    EXPECT_NE(run.err.find(traceback_header), std::string::npos) << c.base;
  }
}

// A second instance on the same file while the first has it open: the first
// shares the file for reading only, so the second falls back to reading and
// ends with 47 at its first write; the first file stays as the first run
// writes it.
TEST(FailuresSharing, SecondInstanceEndsWith47AndLeavesTheFirstsFile) {
  TempDir dir, streams;
  int answers[2];
  ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
  Launch first{dir.path(), answers[0], streams.path() / "out", streams.path() / "err"};
  const pid_t pid = launch(first);
  close(answers[0]);
  signal(SIGPIPE, SIG_IGN);
  const std::string start = "4\nt\n";
  ASSERT_EQ(write(answers[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));

  // The first instance has written the header and waits at the range prompt.
  const std::string header = golden("worked_example.rez").substr(0, 98);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (read_file(streams.path() / "out").find("xStep") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_NE(read_file(streams.path() / "out").find("xStep"), std::string::npos);

  const Outcome second = run_ulp("4\nt\n1 1 1\nn\n", dir.path());
  EXPECT_EQ(second.status, 47) << second.err;
  EXPECT_EQ(first_line(second.err),
            "velmar: severe (47): write to READONLY file, unit 1, file " + windows_name(dir.path() / "t-4.rez"));

  const std::string rest = "1 2 0.5\nn\n";
  ASSERT_EQ(write(answers[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(answers[1]);
  EXPECT_EQ(finish(pid, 60s), 0) << read_file(streams.path() / "err");
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"), golden("worked_example.rez"));
}

// A results file the user may not write: the open falls back to reading and
// the first write ends the run with 47; the old file stays as it was. Run as
// nobody (root may write any file), in a wine prefix of nobody's own, with
// copies of the runner and the program in a directory open to all: nobody
// may not reach the build tree (a clone below a private directory, say).
TEST(FailuresReadOnly, FileTheUserMayNotWriteEndsWith47) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the case as nobody";
  const uid_t nobody = 65534;
  const gid_t nogroup = 65534;
  TempDir nobodys;
  Runner as_nobody{.script = (nobodys.path() / "wine-run.sh").string(),
                   .program = (nobodys.path() / "ulp.exe").string(),
                   .prefix = (nobodys.path() / "prefix").string()};
  fs::copy_file(ULP_WINE_RUN, as_nobody.script);
  fs::copy_file(ULP_WINDOWS_PROGRAM, as_nobody.program);
  for (const std::string& copy : {as_nobody.script, as_nobody.program}) chmod(copy.c_str(), 0755);
  fs::create_directories(as_nobody.prefix);
  ASSERT_EQ(chown(as_nobody.prefix.c_str(), nobody, nogroup), 0);
  as_nobody.in_child = [prefix = as_nobody.prefix, nobody, nogroup] {
    setenv("HOME", prefix.c_str(), 1);
    if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(125);
  };
  TempDir dir;
  const std::string old = "an earlier results file\r\n";
  write_file(dir.path() / "r-4.rez", old);
  chmod((dir.path() / "r-4.rez").c_str(), 0444);
  // The first run in a new prefix creates it, and says so on standard error.
  run_ulp("", dir.path(), Input::file, as_nobody, 300s);
  const Outcome run = run_ulp("4\nr\n1 2 0.5\nn\n", dir.path(), Input::file, as_nobody);
  EXPECT_EQ(run.status, 47) << run.err;
  EXPECT_EQ(first_line(run.err),
            "velmar: severe (47): write to READONLY file, unit 1, file " + windows_name(dir.path() / "r-4.rez"));
  EXPECT_EQ(read_file(dir.path() / "r-4.rez"), old);
}

// ---- Console: the key wait and Ctrl-C, typed into a pseudo-terminal --------

// The program with a console: its standard input is a pseudo-terminal, and
// its output streams files (so their bytes are the program's own, not the
// console's rendering of them), or the console too, as a user has them (the
// screen is then what the terminal shows).
struct ConsoleSetup {
  std::vector<std::string> program{ULP_WINDOWS_PROGRAM};
  std::function<void()> in_child{};
  bool output_on_console = false;
};

class ConsoleSession {
 public:
  explicit ConsoleSession(const fs::path& directory, ConsoleSetup setup = {})
      : output_on_console_(setup.output_on_console) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Ctrl-Z is a key of the console here (its end-of-input key), not the
    // terminal's suspend key: wine leaves the terminal's line discipline on.
    termios settings{};
    if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) return;
    if (tcgetattr(terminal_, &settings) == 0) {
      settings.c_cc[VSUSP] = _POSIX_VDISABLE;
      tcsetattr(terminal_, TCSANOW, &settings);
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    Launch how{directory, terminal_, streams_.path() / "out", streams_.path() / "err"};
    how.new_session = true;
    how.output_to_input = setup.output_on_console;
    how.program = std::move(setup.program);
    how.in_child = std::move(setup.in_child);
    pid_ = launch(how);
    // What the console shows is read (and kept), so that it never blocks.
    drain_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd watch{master_, POLLIN, 0};
        if (poll(&watch, 1, 50) <= 0) continue;
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        const std::lock_guard<std::mutex> lock(screen_mutex_);
        screen_.append(buffer, static_cast<std::size_t>(got));
      }
    });
  }
  ~ConsoleSession() {
    if (pid_ > 0 && !ended_) finish(pid_, 1s);
    stop_drain();
    if (master_ >= 0) close(master_);
    if (terminal_ >= 0) close(terminal_);
  }

  std::string out() const { return read_file(streams_.path() / "out"); }
  std::string err() const { return read_file(streams_.path() / "err"); }
  // Everything the terminal has shown.
  std::string screen() const {
    const std::lock_guard<std::mutex> lock(screen_mutex_);
    return screen_;
  }

  bool wait_for_output(const std::string& text, std::chrono::seconds limit = 60s) const {
    test::ProgramClock clock(pid_);
    while ((output_on_console_ ? screen() : out()).find(text) == std::string::npos) {
      if (clock.elapsed() > limit) return false;
      std::this_thread::sleep_for(20ms);
    }
    // The console has the line; give it a moment to read the keyboard.
    std::this_thread::sleep_for(200ms);
    return true;
  }
  // wine starts the console after the program, and keys typed before it runs
  // are lost. It runs once it has put the terminal into its own mode, with
  // the terminal's line editing off; the program then shows its first prompt.
  bool wait_until_ready(std::chrono::seconds limit = 60s) const {
    test::ProgramClock clock(pid_);
    for (;;) {
      termios settings{};
      if (tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ICANON) == 0) break;
      if (clock.elapsed() > limit) return false;
      std::this_thread::sleep_for(10ms);
    }
    return wait_for_output("Input real kind", limit);
  }
  void type(const std::string& keys) const { (void)!write(master_, keys.data(), keys.size()); }
  // The terminal goes away, as when its window is closed: the console's
  // terminal hangs up.
  void hang_up() {
    stop_drain();
    close(master_);
    master_ = -1;
  }
  bool running() const { return !test::has_ended(pid_); }
  int end(std::chrono::seconds limit = 30s) {
    ended_ = true;
    return finish(pid_, limit);
  }

 private:
  void stop_drain() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
  }

  TempDir streams_;
  bool output_on_console_ = false;
  mutable std::mutex screen_mutex_;
  std::string screen_;
  int master_ = -1;
  int terminal_ = -1;  // kept open to see the console's mode of it
  pid_t pid_ = -1;
  bool ended_ = false;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

TEST(ConsoleKeyWait, TheRunEndsOnlyWhenAKeyIsPressed) {
  TempDir dir;
  ConsoleSession session(dir.path());
  ASSERT_TRUE(session.wait_until_ready()) << session.out();
  session.type("4\rt\r1 2 0.5\rn\r");
  ASSERT_TRUE(session.wait_for_output("Apasa orice tasta")) << session.out();
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(session.running()) << "the wait needs a key";
  session.type("x");
  EXPECT_EQ(session.end(), 0) << session.err();
  EXPECT_EQ(session.out(), golden("worked_example.out"));
  EXPECT_EQ(session.err(), "");
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"), golden("worked_example.rez"));
}

// Ctrl-C (the byte 0x03 at the console): error 200 with the traceback of the
// handler's thread, the units closed, exit status 0; at a prompt and during
// the key wait.
TEST(ConsoleCtrlC, AtAPromptAndDuringTheKeyWait) {
  struct Case {
    const char* answers;
    const char* shown;  // what the console shows before the key
    const char* results;  // the results file after the run
  };
  const std::string full = golden("worked_example.rez");
  const Case cases[] = {
      {"4\r", "Input file name", nullptr},
      {"4\rt\r", "xStep", ""},
      {"4\rt\r1 2 0.5\rn\r", "Apasa orice tasta", "worked"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ConsoleSession session(dir.path());
    ASSERT_TRUE(session.wait_until_ready()) << session.out();
    session.type(c.answers);
    ASSERT_TRUE(session.wait_for_output(c.shown)) << session.out();
    session.type("\x03");
    EXPECT_EQ(session.end(), 0) << c.shown << "\n" << session.err();
    const std::string err = session.err();
    EXPECT_EQ(err.find("velmar: error (200): program aborting due to control-C event\r\r\n" + traceback_header), 0u)
        << c.shown << "\n" << err;
    EXPECT_FALSE(traceback_rows(err).empty()) << err;
    if (c.results != nullptr) {
      const std::string kept = read_file(dir.path() / "t-4.rez");
      if (std::string(c.results) == "worked")
        EXPECT_EQ(kept, full);
      else
        EXPECT_EQ(kept, full.substr(0, kept.size()));
    }
  }
}

// Ctrl-Z and Enter at the start of a line: the end of the console's input.
TEST(ConsoleEndOfInput, CtrlZAtTheStartOfALineGives24) {
  TempDir dir;
  ConsoleSession session(dir.path());
  ASSERT_TRUE(session.wait_until_ready()) << session.out();
  session.type("4\rt\r");
  ASSERT_TRUE(session.wait_for_output("xStep")) << session.out();
  session.type("\x1a\r");
  EXPECT_EQ(session.end(), 24) << session.err();
  EXPECT_EQ(first_line(session.err()), "velmar: severe (24): end-of-file during read, unit -4, file CONIN$");
  EXPECT_GT(main_program_line(session.err()), 0) << session.err();
}

// The key test's rules, checked by the Windows platform test at a console:
// which key events count as a key press, and a wait that takes nothing.
TEST(ConsoleKeyTest, PressesThatCountAndEventsThatDoNot) {
  TempDir dir;
  ConsoleSession session(dir.path(), {.program = {ULP_WINDOWS_PLATFORM_TEST, "--key-table"}});
  EXPECT_EQ(session.end(60s), 0) << session.out() << session.err();
  EXPECT_EQ(session.out(), "");
}

// ---- Console: an accented base name -----------------------------------------

// The console is read in its own characters, whatever its code page: a name
// typed in any script names the file on disk as typed, and comes back on the
// console as typed. The program's text is then UTF-8, which is what a stream
// redirected to a file gets. (In wine's locale for C.UTF-8 the console's code
// page is 437, which has none of these letters; the terminal is UTF-8.)
void utf8_locale() { setenv("LC_ALL", "C.UTF-8", 1); }

const std::string romanian = "\u0219tiin\u021b\u0103";  // știință

// The program started from cmd after chcp, as a user would set the code page.
std::vector<std::string> under_code_page(int code_page) {
  return {"cmd", "/c", "chcp " + std::to_string(code_page) + " >nul & " + windows_name(ULP_WINDOWS_PROGRAM)};
}

TEST(ConsoleName, ARomanianNameNamesTheFileAndIsShownAsTyped) {
  for (const int code_page : {437, 65001}) {
    SCOPED_TRACE(code_page);
    TempDir dir;
    ConsoleSession session(dir.path(), {under_code_page(code_page), utf8_locale, true});
    ASSERT_TRUE(session.wait_until_ready()) << session.screen();
    session.type("4\r" + romanian + "\r1 2 0.5\rn\r");
    ASSERT_TRUE(session.wait_for_output("Apasa orice tasta")) << session.screen();
    session.type("x");
    EXPECT_EQ(session.end(), 0) << session.screen();
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{romanian + "-4.rez"});
    EXPECT_EQ(read_file(dir.path() / (romanian + "-4.rez")), golden("worked_example.rez"));
    EXPECT_NE(session.screen().find("Fisier de rezultate: " + romanian + "-4.rez"), std::string::npos)
        << session.screen();
  }
}

TEST(ConsoleName, ARedirectedStreamGetsTheNameInUtf8) {
  TempDir dir;
  ConsoleSession session(dir.path(), {.in_child = utf8_locale});
  ASSERT_TRUE(session.wait_until_ready()) << session.out();
  session.type("4\r" + romanian + "\\absent\\x\r");
  EXPECT_EQ(session.end(), 29) << session.err();
  EXPECT_EQ(first_line(session.err()),
            test::severe_line(29, "file not found", 1,
                              windows_name(dir.path()) + "\\" + romanian + "\\absent\\x-4.rez"));
}

// ---- Console: the console goes away ----------------------------------------

const std::string window_close_report =
    "velmar: error (200): program aborting due to window-CLOSE event\r\r\n" + traceback_header;

// The terminal hangs up, as when its window is closed. wine takes no SIGHUP
// (it would end the process without a word); a process that ignores it, as
// one started by nohup, goes on and sees only its console, which answers
// every question and takes every write as before. The program notices it all
// the same, wherever the run is: at a prompt its read fails; during a table
// (its status line drawn or not) and at the key wait nothing of the program
// reads the console, but a read of the console's input that has to wait
// fails at once. It is the close event: its report, exit status 2, and the
// table ends there.
TEST(ConsoleClose, AHangUpIsTheCloseEventWhereverTheRunIs) {
  struct Case {
    const char* where;
    const char* answers;
    const char* shown;       // the hang-up comes once the console shows this
    bool output_on_console;  // the program's output on the console too (the report is then lost with it)
  };
  const std::string table = "8\rt\r1 2000000 1\r";
  const Case cases[] = {
      {"at a prompt", "4\r", "Input file name", false},
      {"during a table", table.c_str(), "xStep", false},
      {"during a table with its status line", table.c_str(), " rows (", true},
      {"at the key wait", "4\rt\r1 2 0.5\rn\r", "Apasa orice tasta", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TempDir dir;
    const ConsoleSetup setup{.in_child = [] { signal(SIGHUP, SIG_IGN); }, .output_on_console = c.output_on_console};
    ConsoleSession session(dir.path(), setup);
    ASSERT_TRUE(session.wait_until_ready()) << session.out();
    session.type(c.answers);
    ASSERT_TRUE(session.wait_for_output(c.shown)) << session.out();
    const fs::path results = dir.path() / "t-8.rez";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::error_code unknown;
    while (c.answers == table && fs::file_size(results, unknown) < 10000 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    session.hang_up();
    EXPECT_EQ(session.end(), 2) << session.err();
    if (!c.output_on_console) {
      EXPECT_EQ(session.err().find(window_close_report), 0u) << session.err();
      EXPECT_FALSE(traceback_rows(session.err()).empty()) << session.err();
    }
    // The table's last row never came.
    if (c.answers == table) {
      EXPECT_EQ(read_file(results).find("2.0000000000000000E+06"), std::string::npos);
    }
  }
}

// ---- Image: the program's PE header ------------------------------------------

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// The loader may place the program anywhere: a dynamic base with 64-bit
// addresses, and the relocations that moving it needs.
TEST(Image, TheProgramAllowsTheLoaderToMoveIt) {
  const std::string image = read_file(ULP_WINDOWS_PROGRAM);
  ASSERT_GT(image.size(), 0x200u);
  ASSERT_EQ(image.substr(0, 2), "MZ");
  const std::size_t pe = little_endian(image, 0x3c, 4);
  ASSERT_EQ(image.substr(pe, 4), std::string("PE\0\0", 4));
  const std::size_t coff = pe + 4, optional = coff + 20;
  EXPECT_EQ(little_endian(image, coff + 18, 2) & 0x0001u, 0u) << "relocations stripped";
  ASSERT_EQ(little_endian(image, optional, 2), 0x20bu) << "a PE32+ image";
  const std::uint32_t dll_characteristics = little_endian(image, optional + 70, 2);
  EXPECT_NE(dll_characteristics & 0x0040u, 0u) << "dynamic base";
  EXPECT_NE(dll_characteristics & 0x0020u, 0u) << "high-entropy addresses";
  ASSERT_GT(little_endian(image, optional + 108, 4), 5u) << "the data directory has the base relocations' entry";
  EXPECT_GT(little_endian(image, optional + 112 + 5 * 8 + 4, 4), 0u) << "base relocations";
}

// A long table's status line at a console without VT processing, checked
// by the Windows platform test at a console: shown and blanked again through
// the console's cells, no escape byte, the console's mode as it was.
TEST(ConsoleStatusLine, NoEscapeByteAndTheModeKept) {
  TempDir dir;
  ConsoleSession session(dir.path(), {.program = {ULP_WINDOWS_PLATFORM_TEST, "--status-line"}});
  EXPECT_EQ(session.end(60s), 0) << session.out() << session.err();
  EXPECT_EQ(session.out(), "");
}

// The same on a console that goes away during the table: an update that
// fails there is the close event (wine's console takes every update, so the
// platform test makes the console's handle stop working).
TEST(ConsoleStatusLine, AnUpdateThatFailsOnAConsoleThatHasGoneIsTheCloseEvent) {
  TempDir dir;
  ConsoleSession session(dir.path(), {.program = {ULP_WINDOWS_PLATFORM_TEST, "--status-line-gone"}});
  EXPECT_EQ(session.end(60s), 2) << session.out() << session.err();
  EXPECT_EQ(session.err().find(window_close_report), 0u) << session.err();
}

}  // namespace
