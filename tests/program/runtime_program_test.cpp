// The runtime seen from outside: the real program run as a user would, with
// the results file in a directory of its own, standard input from a file or a
// pipe, real signals and real resource limits.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/paths.h"
#include "support/program_clock.h"
#include "support/report_lines.h"
#include "support/run_program.h"
#include "support/terminal_window.h"

#include "layout/results_layout.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string range_prompt = " Input xStart, xEnd (0=stop), xStep: ";
const std::string traceback_header = test::traceback_header();
// The closing line of a kind-4 table.
const std::size_t kind4_hyphens = static_cast<std::size_t>(layout::layout_of_kind(4)->hyphens);

using test::read_file;
using test::write_file;

using test::first_line;

// True when `file` consists of whole records: every line ends with CR LF,
// except that a write failure may come right after the first of a comparison
// line's two records ("  x1 >x" and the like); never in part of a record.
bool holds_whole_records(const std::string& file) {
  const auto end = file.rfind("\r\n");
  const std::string tail = end == std::string::npos ? file : file.substr(end + 2);
  return tail.empty() || tail == "  x1 >x" || tail == "  x1 =x" || tail == "  x1 <x";
}

// True when `file` ends with a whole line: the ends of a run by a signal
// during a table wait for a row's comparison line, which goes out in two
// records, to be whole.
bool ends_with_a_whole_line(const std::string& file) { return file.empty() || file.ends_with("\r\n"); }

// The size of a file that a running program writes; 0 until it exists.
std::uintmax_t size_so_far(const fs::path& path) {
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(path, missing);
  return missing ? 0 : size;
}

long long milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string tail_of(const std::string& file) { return file.substr(file.size() > 200 ? file.size() - 200 : 0); }

// The permission cases need a user to whom permissions apply: as root, the
// program runs as nobody in a directory it may enter but not write.
bool as_root() { return geteuid() == 0; }
void become_nobody() {
  if (!as_root()) return;
  if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
    _exit(125);
}

// A run that stops at its zero step after one range: header, one block.
const std::string one_range_then_stop = "4\nt\n1 2 0.5\ny\n0 0 0\n";

// Others may enter the directory and read in it, not write.
void make_readable_to_all(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// The program as nobody may run it wherever the build tree lies (a clone
// below a private directory, say): a copy in a directory open to all.
const std::string& program_for_nobody() {
  static const test::TempDir dir;
  static const std::string path = [] {
    make_readable_to_all(dir.path());
    const fs::path copy = dir.path() / "ulp";
    fs::copy_file(test::program(), copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy.string();
  }();
  return path;
}

TEST(ResultsFile, OpenFailuresNameTheFileAndEndTheRun) {
  test::TempDir dir;
  make_readable_to_all(dir.path());
  const std::string long_base(300, 'a');
  const struct {
    const char* what;
    std::string base;
    bool unprivileged;
    int number;
    std::string text;
    std::string file;  // the name in the diagnostic
  } cases[] = {
      {"missing directory", "nodir/t", false, 29, "file not found", (dir.path() / "nodir/t-4.rez").string()},
      {"name component too long", long_base, false, 43, "file name specification error", std::string(256, 'a')},
      {"directory not writable", "t", true, 9, "permission to access file denied", (dir.path() / "t-4.rez").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = test::run_program(
        "4\n" + c.base + "\n", {.directory = dir.path(), .in_child = c.unprivileged ? become_nobody : nullptr},
        c.unprivileged ? program_for_nobody() : test::program());
    EXPECT_EQ(run.exit_status, c.number);
    EXPECT_EQ(first_line(run.err), test::severe_line(c.number, c.text, 1, c.file));
    EXPECT_NE(run.err.find(traceback_header), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The open takes the first 256 characters of the name and drops its leading
// blanks; the console message keeps the name as the dialog built it.
TEST(ResultsFile, OpenUsesThePreparedName) {
  const struct {
    const char* what;
    std::string base;
    std::string file;
  } cases[] = {
      {"leading blanks", "  t", "t-4.rez"},
      {"cut at 256 characters", "sub/" + std::string(250, 'b'), "sub/" + std::string(250, 'b') + "-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    const auto run = test::run_program("4\n" + c.base + "\n1 2 0.5\ny\n0 0 0\n", {.directory = dir.path()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file(dir.path() / c.file).substr(0, 31), " Format: x =s*2^E*Semnificand\r\n");
  }
}

TEST(ResultsFile, ReadOnlyFileEndsTheRunAtTheFirstWriteAndStaysUnchanged) {
  test::TempDir dir;
  make_readable_to_all(dir.path());
  const std::string old = "an earlier file\r\nof two records\r\n";
  write_file(dir.path() / "t-4.rez", old);
  fs::permissions(dir.path() / "t-4.rez", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const auto run = test::run_program(one_range_then_stop, {.directory = dir.path(), .in_child = become_nobody},
                                     program_for_nobody());
  EXPECT_EQ(run.exit_status, 47);
  EXPECT_EQ(first_line(run.err),
            "velmar: severe (47): write to READONLY file, unit 1, file " + (dir.path() / "t-4.rez").string());
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"), old);
}

TEST(ResultsFile, LongerEarlierFileIsReplacedByExactlyThisRunsRecords) {
  test::TempDir fresh, used;
  const auto reference = test::run_program(one_range_then_stop, {.directory = fresh.path()});
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  const std::string expected = read_file(fresh.path() / "t-4.rez");
  ASSERT_FALSE(expected.empty());

  write_file(used.path() / "t-4.rez", std::string(3 * expected.size(), 'z') + "\r\n");
  const auto run = test::run_program(one_range_then_stop, {.directory = used.path()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(read_file(used.path() / "t-4.rez"), expected);
}

TEST(ResultsFile, SecondInstanceMeetsTheSharingLockAndLeavesTheFileAlone) {
  test::TempDir dir;
  test::RunningProgram first({.directory = dir.path(), .input_kind = test::InputKind::pipe});
  ASSERT_TRUE(first.type("4\nt\n"));
  ASSERT_TRUE(first.wait_for_output(range_prompt));
  const std::string header = read_file(dir.path() / "t-4.rez");

  const auto second = test::run_program(one_range_then_stop, {.directory = dir.path()});
  EXPECT_EQ(second.exit_status, 47);
  EXPECT_EQ(first_line(second.err),
            "velmar: severe (47): write to READONLY file, unit 1, file " + (dir.path() / "t-4.rez").string());
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"), header);

  ASSERT_TRUE(first.type("0 0 0\n"));
  EXPECT_EQ(first.finish().exit_status, 0);
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"), header);
}

// A write refused for the file size limit (ulimit -f, with SIGXFSZ at its
// default, which would kill): the platform's own line, then 38, at once; the
// file ends with its last whole line, wherever the limit falls (in a row, in
// a comparison line's x1 part or in its x2 part, while the line holds the end
// of the run).
TEST(ResultsFile, WriteFailureIsReportedAndTheFileEndsWithAWholeLine) {
  test::TempDir fresh;
  const std::string input = "8\nt\n1 2 0.0625\ny\n0 0 0\n";
  const auto reference = test::run_program(input, {.directory = fresh.path()});
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  const std::string full = read_file(fresh.path() / "t-8.rez");
  const auto within = [&](const std::string& text) { return static_cast<rlim_t>(full.find(text, 500) + 3); };
  const struct {
    const char* what;
    rlim_t limit;
  } cases[] = {{"in a row", within("E+00")}, {"in an x1 part", within("  x1 ")}, {"in an x2 part", within(";  x2")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(full.size(), c.limit);
    test::TempDir limited;
    test::RunningProgram running({.directory = limited.path(), .in_child = [&] {
                                    signal(SIGXFSZ, SIG_DFL);
                                    const rlimit size{c.limit, c.limit};
                                    setrlimit(RLIMIT_FSIZE, &size);
                                  }},
                                 input);
    // The whole run, on its own clock, well within the end's 2 s hold for
    // an open line: the end waits for nothing.
    EXPECT_TRUE(running.ends_within(1500ms)) << "the end waited";
    const test::Run run = running.finish();
    EXPECT_EQ(run.exit_status, 38);
    EXPECT_EQ(first_line(run.err), std::string("velmar: ") + std::strerror(EFBIG));
    const std::string rest = run.err.substr(run.err.find('\n') + 1);
    EXPECT_EQ(first_line(rest),
              "velmar: severe (38): error during write, unit 1, file " + (limited.path() / "t-8.rez").string());
    EXPECT_EQ(read_file(limited.path() / "t-8.rez"), full.substr(0, full.rfind("\r\n", c.limit - 2) + 2));
  }
}

// A first write that fails leaves an earlier file exactly as it was: it is
// replaced only once a first record is whole in it. The size limit falls
// before the first record, or inside it (over an earlier file shorter than
// that record, and over a longer one).
TEST(ResultsFile, FailedFirstWriteLeavesTheEarlierFileAsItWas) {
  const struct {
    const char* what;
    rlim_t limit;
    std::string earlier;
  } cases[] = {
      {"limit 0", 0, "an earlier file\r\n"},
      {"limit inside the first record, shorter earlier file", 10, "old\r\n"},
      {"limit inside the first record, longer earlier file", 10, std::string(200, 'z') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    write_file(dir.path() / "t-8.rez", c.earlier);
    // The limit applies to regular files only: the console's output goes to
    // the null device, the report to a pipe.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const rlim_t limit = c.limit;
    const auto run = test::run_program("8\nt\n1 100 1\nn\n", {.directory = dir.path(), .in_child = [&] {
                                                                  const int null = open("/dev/null", O_WRONLY);
                                                                  dup2(null, STDOUT_FILENO);
                                                                  dup2(err[1], STDERR_FILENO);
                                                                  signal(SIGXFSZ, SIG_DFL);
                                                                  const rlimit size{limit, limit};
                                                                  setrlimit(RLIMIT_FSIZE, &size);
                                                                }});
    close(err[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    EXPECT_EQ(run.exit_status, 38);
    EXPECT_EQ(first_line(report), std::string("velmar: ") + std::strerror(EFBIG));
    EXPECT_NE(report.find("velmar: severe (38): error during write, unit 1, file "), std::string::npos) << report;
    EXPECT_EQ(read_file(dir.path() / "t-8.rez"), c.earlier);
  }
}

// A file system of its own (a small tmpfs) for the cases of a full disk.
// Mounting needs the privilege to mount (root here and in CI); without it
// the cases are skipped.
class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    disk = dir.path() / "disk";
    fs::create_directory(disk);
    if (mount("ulp-test", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs for a full disk (" << std::strerror(errno) << ")";
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
  }

  // Takes what is left of the file system.
  void fill() {
    const int fd = open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
  }

  test::TempDir dir;
  fs::path disk;
  bool mounted = false;
};

// The first record falls in a part of the earlier file that holds no data
// yet (a hole), which a full disk cannot give: the earlier file stays whole.
TEST_F(FullDisk, FailedFirstWriteLeavesTheEarlierFileAsItWas) {
  const int fd = open((disk / "t-8.rez").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "old\r\n", 5, 4096), 5);
  close(fd);
  const std::string earlier = read_file(disk / "t-8.rez");
  fill();

  const auto run = test::run_program("8\nt\n1 100 1\nn\n", {.directory = disk});
  EXPECT_EQ(run.exit_status, 38);
  EXPECT_EQ(first_line(run.err), std::string("velmar: ") + std::strerror(ENOSPC));
  const std::string file = read_file(disk / "t-8.rez");
  EXPECT_EQ(file.size(), earlier.size());
  EXPECT_TRUE(file == earlier) << "the earlier file changed";
}

// The disk fills during a table: the earlier file is gone (the first record
// replaced it) and the file holds this run's records, the last one whole.
TEST_F(FullDisk, TableThatFillsTheDiskEndsWithAWholeRecordOfThisRun) {
  test::TempDir fresh;
  const std::string input = "8\nt\n1 1000 1\nn\n";
  const auto reference = test::run_program(input, {.directory = fresh.path()});
  ASSERT_EQ(reference.exit_status, 0) << reference.err;
  const std::string full = read_file(fresh.path() / "t-8.rez");

  write_file(disk / "t-8.rez", std::string(3000, 'z') + "\r\n");
  const auto run = test::run_program(input, {.directory = disk});
  EXPECT_EQ(run.exit_status, 38);
  EXPECT_EQ(first_line(run.err), std::string("velmar: ") + std::strerror(ENOSPC));
  const std::string file = read_file(disk / "t-8.rez");
  EXPECT_GT(file.size(), 3000u);
  EXPECT_LT(file.size(), full.size());
  EXPECT_EQ(full.substr(0, file.size()), file);
  EXPECT_TRUE(holds_whole_records(file)) << tail_of(file);
}

// A run started with its standard error closed: the results file never takes
// that descriptor, so the diagnostic that ends the run does not land in it.
TEST(ResultsFile, HoldsOnlyItsRecordsWhenStandardErrorIsClosed) {
  test::TempDir dir;
  const auto run = test::run_program("4\nt\n", {.directory = dir.path(), .in_child = [] { close(STDERR_FILENO); }});
  EXPECT_EQ(run.exit_status, 24);
  EXPECT_EQ(read_file(dir.path() / "t-4.rez"),
            " Format: x =s*2^E*Semnificand\r\n \r\n ULP =2^(E+1-P)\r\n x1 =x +ULP(x)\r\n x2 =x +ULP(x)/2.\r\n");
}

// End of input at the range prompt: 24 with a traceback whose rows show the
// main program at its range read, and the runtime's frames as "Unknown".
TEST(Diagnostics, EndOfInputShowsTheMainProgramAtItsReadInTheTraceback) {
  test::TempDir dir;
  const auto run = test::run_program("4\nt\n", {.directory = dir.path()});
  EXPECT_EQ(run.exit_status, 24);
  EXPECT_EQ(first_line(run.err), "velmar: severe (24): end-of-file during read, unit -4, file CONIN$");
  const auto block = run.err.find(traceback_header);
  ASSERT_NE(block, std::string::npos) << run.err;

  // Each row: module (17), PC (16 hex digits), routine (17), line (10), source.
  std::istringstream rows(run.err.substr(block + traceback_header.size()));
  std::string row;
  int main_program_line = 0, unknown_rows = 0;
  while (std::getline(rows, row) && !row.empty()) {
    ASSERT_EQ(row.back(), '\r');
    row.pop_back();
    ASSERT_GE(row.size(), 17u + 2 + 16 + 2 + 17 + 2 + 10 + 2) << row;
    const std::string routine = row.substr(37, 17), line = row.substr(56, 10), source = row.substr(68);
    if (routine == "MAIN_ULP         ") {
      EXPECT_EQ(source, "main-ULP-2.cpp");
      main_program_line = std::stoi(line);
    }
    if (routine == "Unknown          " && line == "   Unknown" && source == "Unknown") ++unknown_rows;
  }
  EXPECT_GT(unknown_rows, 0);
  // The row names the line of the range read: after the range prompt in the
  // source, a line that reads.
  std::ifstream source(test::project_path("tabulation/main-ULP-2.cpp"));
  std::string text;
  int number = 0, prompt_line = 0;
  std::string read_line;
  while (std::getline(source, text)) {
    ++number;
    if (text.find("Input xStart") != std::string::npos) prompt_line = number;
    if (number == main_program_line) read_line = text;
  }
  EXPECT_GT(main_program_line, prompt_line);
  EXPECT_NE(read_line.find("read"), std::string::npos) << "line " << main_program_line << ": " << read_line;
  EXPECT_EQ(read_file(dir.path() / "t-4.rez").substr(0, 31), " Format: x =s*2^E*Semnificand\r\n");
}

// The console events: the message, the exit status, and a results file of
// whole records, whether the program waits at a prompt or tabulates.
TEST(ConsoleEvents, EachSignalEndsTheRunWithItsEvent) {
  const struct {
    int signal;
    const char* word;
    int status;
  } events[] = {{SIGINT, "control-C", 0}, {SIGQUIT, "control-BREAK", 1}, {SIGHUP, "window-CLOSE", 2}};
  for (const auto& e : events) {
    for (const bool tabulating : {false, true}) {
      SCOPED_TRACE(std::string(e.word) + (tabulating ? " while tabulating" : " at the prompt"));
      test::TempDir dir;
      test::RunningProgram program({.directory = dir.path(), .input_kind = test::InputKind::pipe});
      ASSERT_TRUE(program.type("8\nt\n"));
      ASSERT_TRUE(program.wait_for_output(range_prompt));
      if (tabulating) {
        ASSERT_TRUE(program.type("1 2e9 1\n"));  // far more rows than the test waits for
        ASSERT_TRUE(
            test::eventually([&] { return fs::file_size(dir.path() / "t-8.rez") > 20000; }, 10s, program.pid()));
      }
      program.send(e.signal);
      EXPECT_TRUE(program.ends_within(1500ms)) << "the end waited";
      const auto run = program.finish();
      EXPECT_EQ(run.exit_status, e.status);
      EXPECT_EQ(first_line(run.err), std::string("velmar: error (200): program aborting due to ") + e.word + " event");
      EXPECT_NE(run.err.find(traceback_header), std::string::npos);
      const std::string file = read_file(dir.path() / "t-8.rez");
      EXPECT_TRUE(ends_with_a_whole_line(file)) << tail_of(file);
    }
  }
}

// Signals at random moments of a fast table, each way of ending it several
// times: the results file always ends with a whole line.
TEST(ConsoleEvents, SignalsAtRandomMomentsOfATableLeaveWholeLines) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pause_us(0, 2000);
  const struct {
    int signal;
    int exit_status;  // -1: ended by the signal itself
  } ends[] = {{SIGINT, 0}, {SIGQUIT, 1}, {SIGHUP, 2}, {SIGTERM, -1}};
  for (const auto& end : ends) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(std::string(strsignal(end.signal)) + ", round " + std::to_string(round));
      test::TempDir dir;
      test::RunningProgram program({.directory = dir.path(), .input_kind = test::InputKind::pipe});
      ASSERT_TRUE(program.type("4\nt\n1 2e9 1\n"));
      ASSERT_TRUE(test::eventually([&] { return size_so_far(dir.path() / "t-4.rez") > 2000; }, 10s, program.pid()));
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
      const auto signalled = std::chrono::steady_clock::now();
      program.send(end.signal);
      const auto run = program.finish();
      // How long the end took tells a write or a thread that stalled past
      // the end's wait for an open line from a line cut without a wait.
      const std::string ended = "ended " + std::to_string(milliseconds_since(signalled)) +
                                " ms after the signal; standard error:\n" + run.err;
      EXPECT_EQ(run.exit_status, end.exit_status) << ended;
      EXPECT_EQ(run.signal, end.exit_status < 0 ? end.signal : 0) << ended;
      const std::string file = read_file(dir.path() / "t-4.rez");
      ASSERT_TRUE(ends_with_a_whole_line(file)) << "the file ends: " << tail_of(file) << "\n" << ended;
    }
  }
}

// The process that `parent` started (its only child); -1 while there is none.
pid_t only_child_of(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

// A write of the results file that stalls (a slow disk, a network file
// system) while the run ends by a signal: here the write of a row's x2 part,
// held up by strace. The end waits a bounded time for the line: a line
// finished meanwhile stays; one still unfinished is cut, and the file ends
// with its last whole line long before the write would have gone on, which
// then adds nothing. (The process itself is gone only once strace lets its
// stalled thread go.)
TEST(ConsoleEvents, AnEndDuringAStalledWriteFinishesOrCutsTheOpenLine) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace";
  const std::string answers = "4\nt\n1 3 1\n";
  // The leak check of a sanitized build does not work under ptrace.
  const auto no_leak_check = [] {
    const char* options = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options != nullptr ? options : "") + ":detect_leaks=0").c_str(), 1);
  };
  const auto strace_options = [](const fs::path& file, const std::string& log, const std::string& inject) {
    // Only the writes stop the program for strace (--seccomp-bpf): its other
    // calls, the end's among them, never wait for strace, which a loaded
    // machine may keep off the processors.
    std::vector<std::string> options = {"-f", "--seccomp-bpf", "-qq", "-o", log, "-P", file.string(),
                                        "-e", "trace=write"};
    if (!inject.empty()) options.insert(options.end(), {"-e", inject});
    options.push_back(test::program());
    return options;
  };
  // Which write of the results file is the first x2 part, and the file up to
  // its x1 part.
  test::TempDir trial;
  const fs::path trial_file = trial.path() / "t-4.rez", log = trial.path() / "writes";
  const test::Run traced = test::run_program(
      answers + "n\n",
      {.directory = trial.path(), .arguments = strace_options(trial_file, log.string(), ""), .in_child = no_leak_check},
      "/usr/bin/strace");
  ASSERT_EQ(traced.exit_status, 0) << traced.err;
  ASSERT_NE(read_file(log).find(";  x2"), std::string::npos) << read_file(log);
  std::ifstream writes(log);
  int x2_write = 0;
  for (std::string line; std::getline(writes, line);) {
    if (line.find("write(") == std::string::npos) continue;
    ++x2_write;
    if (line.find(";  x2") != std::string::npos) break;
  }
  const std::string whole = read_file(trial_file);
  const std::size_t x1 = whole.find("  x1 ");
  // A signal thread that a loaded machine keeps off the processors may take
  // the interrupt only after more rows, or after the whole table: then the
  // file goes on with whole lines of the table.
  const struct {
    const char* what;
    int stall_ms;
    std::string file;  // in the end
    bool or_more_lines;
  } cases[] = {
      {"a stall shorter than the end's wait: the line is finished", 500, whole.substr(0, whole.find("\r\n", x1) + 2),
       true},
      {"a longer one: the line is cut", 12000, whole.substr(0, x1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path file = dir.path() / "t-4.rez";
    const std::string stall =
        "inject=write:delay_enter=" + std::to_string(c.stall_ms * 1000) + ":when=" + std::to_string(x2_write);
    test::RunningProgram program(
        {.directory = dir.path(),
         .input_kind = test::InputKind::pipe,
         .arguments = strace_options(file, "/dev/null", stall),
         .in_child = no_leak_check},
        {}, "/usr/bin/strace");
    ASSERT_TRUE(program.type(answers));
    const auto x1_last = [&] {
      const std::string text = read_file(file);
      return text.ends_with("  x1 >x") || text.ends_with("  x1 =x");
    };
    ASSERT_TRUE(test::eventually(x1_last, 60s, program.pid())) << read_file(file);
    const pid_t ulp = only_child_of(program.pid());
    ASSERT_GT(ulp, 0);
    const auto as_expected = [&] {
      const std::string text = read_file(file);
      if (!c.or_more_lines) return text == c.file;
      return text.starts_with(c.file) && whole.starts_with(text) && ends_with_a_whole_line(text);
    };
    test::ProgramClock clock(program.pid());
    const auto signalled = std::chrono::steady_clock::now();
    kill(ulp, SIGINT);
    bool seen = false;
    while (!(seen = as_expected()) && clock.elapsed() < 8s) std::this_thread::sleep_for(10ms);
    // The short stall ends within the end's wait only if strace and the
    // program get the processors meanwhile: a machine that keeps them off
    // for as long as the wait's margin makes the case tell nothing.
    const auto kept_off = std::chrono::steady_clock::now() - signalled - clock.elapsed();
    if (!seen && c.or_more_lines && kept_off >= 1s) {
      std::cout << "[ no verdict ] the machine kept the program off its processors for "
                << std::chrono::duration_cast<std::chrono::milliseconds>(kept_off).count() << " ms of the end's wait\n";
      continue;
    }
    EXPECT_TRUE(seen) << read_file(file);
    const test::Run run = program.finish();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(first_line(run.err), "velmar: error (200): program aborting due to control-C event");
    EXPECT_TRUE(as_expected()) << read_file(file);
  }
}

// Standard output a pipe whose reader has gone (as after `ulp | head -c 10`):
// the write fails like any other, with the system's line and 38 naming
// CONOUT$, and the results file keeps its whole records. The same when the
// program inherits SIGPIPE ignored.
TEST(ConsoleOutput, PipeWhoseReaderHasGoneIsAWriteFailure) {
  const std::string table = read_file(test::project_path("tests/golden/worked_example.rez"));
  const std::string closing_line = std::string(kind4_hyphens, '-') + "\r\n";
  ASSERT_TRUE(table.ends_with(closing_line));
  for (const bool inherited_ignored : {false, true}) {
    SCOPED_TRACE(inherited_ignored ? "SIGPIPE inherited ignored" : "SIGPIPE at its default");
    test::TempDir dir;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    test::RunningProgram program({.directory = dir.path(), .input_kind = test::InputKind::pipe, .in_child = [&] {
                                    dup2(out[1], STDOUT_FILENO);
                                    close(out[0]);
                                    close(out[1]);
                                    signal(SIGPIPE, inherited_ignored ? SIG_IGN : SIG_DFL);
                                  }});
    close(out[1]);
    ASSERT_TRUE(program.type("4\nt\n"));
    // The reader takes the dialog up to the range prompt, then goes.
    std::string shown;
    while (shown.find(range_prompt) == std::string::npos) {
      pollfd readable{out[0], POLLIN, 0};
      ASSERT_EQ(poll(&readable, 1, 10000), 1) << shown;
      char buffer[512];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0) << shown;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    ASSERT_TRUE(program.type("1 2 0.5\n"));
    const auto run = program.finish();
    EXPECT_EQ(run.exit_status, 38) << "signal " << run.signal;
    EXPECT_EQ(first_line(run.err), std::string("velmar: ") + std::strerror(EPIPE));
    const std::string rest = run.err.substr(run.err.find('\n') + 1);
    EXPECT_EQ(first_line(rest), "velmar: severe (38): error during write, unit -1, file CONOUT$");
    EXPECT_EQ(read_file(dir.path() / "t-4.rez"), table.substr(0, table.size() - closing_line.size()));
  }
}

TEST(StartUp, CommandLineArgumentsChangeNothing) {
  test::TempDir plain, with_arguments;
  const auto reference = test::run_program(one_range_then_stop, {.directory = plain.path()});
  const auto run = test::run_program(
      one_range_then_stop,
      {.directory = with_arguments.path(), .arguments = {"-h", "--version", "--kind=8", "two words", "t-8.rez", ""}});
  EXPECT_EQ(reference.exit_status, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, reference.out);
  EXPECT_EQ(run.err, reference.err);
  EXPECT_EQ(read_file(with_arguments.path() / "t-4.rez"), read_file(plain.path() / "t-4.rez"));
}

// A console event while the key wait has the terminal in its own mode: the
// report, the exit status, and the terminal's settings given back.
TEST(ConsoleEvents, EndDuringTheKeyWaitGivesTheTerminalBack) {
  test::TempDir dir;
  test::TerminalWindow program({test::program()}, [&] {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
  });
  const termios before = program.initial_settings();
  ASSERT_TRUE(before.c_lflag & ICANON);
  program.type("4\nt\n1 2 0.5\nn\n");
  ASSERT_TRUE(program.wait_for_screen("Apasa orice tasta")) << program.screen();
  ASSERT_TRUE(program.wait_for_settings([](const termios& t) { return !(t.c_lflag & ICANON); })) << program.screen();

  kill(program.pid(), SIGINT);
  const int status = program.wait_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(program.screen().find("velmar: error (200): program aborting due to control-C event"), std::string::npos)
      << program.screen();
  const termios after = program.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

// ---- Ends of a run in a terminal window ------------------------------------

const std::string key_prompt = "Apasa orice tasta";
const std::string answers_to_the_key_wait = "4\nt\n1 2 0.5\nn\n";

bool wait_mode(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }
bool line_mode(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The program is not the session leader: the system's SIGHUP at a hang-up
// goes to the leader alone (here it ignores it), and the program learns of
// the hang-up from the terminal only. The leader ends with the program's
// status (128 + the signal's number when a signal ended it).
void run_below_a_leader() {
  // Ignored before the fork: a hang-up that comes at once finds the leader
  // ready for it. The program gets the default back.
  signal(SIGHUP, SIG_IGN);
  const pid_t program = fork();
  if (program == 0) {
    signal(SIGHUP, SIG_DFL);
    return;
  }
  int status = 0;
  waitpid(program, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The program on a terminal of its own in `dir`; its standard error goes to
// `err`, since a terminal that hangs up shows nothing more.
std::function<void()> program_in(const fs::path& dir, const fs::path& err, bool below_a_leader = false) {
  return [=] {
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    if (below_a_leader) run_below_a_leader();
  };
}

// Closing the window (or a dropped connection) at a prompt or during the key
// wait: one report, the close event's, and exit status 2. The read or the
// wait usually learns of it before the SIGHUP comes; without the session
// leader's SIGHUP, the terminal alone tells.
TEST(HangUp, IsTheCloseEventWithOneReportWhereverTheProgramMeetsIt) {
  enum Where { prompt, key_wait, table };
  const struct {
    const char* what;
    Where where;
    bool below_a_leader;
  } cases[] = {{"at a prompt", prompt, false},
               {"at a prompt, no SIGHUP", prompt, true},
               {"during the key wait", key_wait, false},
               {"during the key wait, no SIGHUP", key_wait, true},
               // The table learns of it when its status line meets the terminal.
               {"during a long table, no SIGHUP", table, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir, streams;
    const fs::path err = streams.path() / "stderr";
    if (c.where == table) fs::create_symlink("/dev/null", dir.path() / "t-4.rez");
    test::TerminalWindow program({test::program()}, program_in(dir.path(), err, c.below_a_leader));
    program.type(c.where == key_wait ? answers_to_the_key_wait : "4\nt\n");
    ASSERT_TRUE(program.wait_for_screen(c.where == key_wait ? key_prompt : range_prompt))
        << program.screen() << "\n" << test::session_processes(program.pid());
    if (c.where == key_wait) {
      ASSERT_TRUE(program.wait_for_settings(wait_mode));
    }
    if (c.where == table) {
      // Typed after its prompt as a user types it: the status line comes
      // only below an answer that was not waiting as its prompt was written.
      ASSERT_TRUE(program.wait_until_reading());
      program.type("1 2e9 1\n");
      ASSERT_TRUE(program.wait_for_screen(" rows/s, ")) << "no status line:\n" << program.screen();
    }
    program.hang_up();
    const int status = program.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string report = read_file(err);
    EXPECT_EQ(first_line(report), "velmar: error (200): program aborting due to window-CLOSE event");
    EXPECT_EQ(count_of(report, "velmar:"), 1u) << report;
    EXPECT_EQ(count_of(report, traceback_header), 1u) << report;
    EXPECT_TRUE(ends_with_a_whole_line(read_file(dir.path() / "t-4.rez")));
  }
}

// A terminal refuses a read or a write (EIO) as soon as its other side has
// closed, before its hang-up is visible: it still describes itself, and
// SIGHUP comes later (for a program that is not the session leader, never);
// its foreground group may be gone already. That refusal is the close event
// too. Only a job in the background is refused by a terminal that is there:
// that stays a failure of the read. A library preloaded into the program
// makes its terminal refuse one read or write so, and otherwise stay.
TEST(HangUp, ARefusalBeforeTheHangUpIsVisibleIsTheCloseEvent) {
  const struct {
    const char* what;
    const char* refused;      // of refusing_terminal.c: which read or write is refused
    const char* nth;
    const char* foreground;   // the foreground group the terminal names, when not the program's
    int exit_status;
  } cases[] = {{"the read of the range", "ULP_REFUSED_READ", "3", nullptr, 2},
               {"the write of the name's prompt", "ULP_REFUSED_WRITE", "2", nullptr, 2},
               {"the read of the range, the foreground group gone", "ULP_REFUSED_READ", "3", "0", 2},
               {"the read of the range, a job in the background", "ULP_REFUSED_READ", "3", "1", 39}};
  const std::string library = test::build_path("refusing_terminal.so");
  ASSERT_TRUE(fs::exists(library)) << library;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir, streams;
    const fs::path err = streams.path() / "stderr";
    const std::function<void()> setup = program_in(dir.path(), err);
    const char* asan_options = getenv("ASAN_OPTIONS");
    // The sanitizers' runtime, where there is one, no longer comes first.
    const std::string options = std::string(asan_options != nullptr ? asan_options : "") + ":verify_asan_link_order=0";
    test::TerminalWindow program({test::program()}, [&] {
      setup();
      setenv(c.refused, c.nth, 1);
      if (c.foreground != nullptr) setenv("ULP_FOREGROUND_GROUP", c.foreground, 1);
      setenv("LD_PRELOAD", library.c_str(), 1);
      setenv("ASAN_OPTIONS", options.c_str(), 1);
    });
    program.type("4\nt\n");
    const int status = program.wait_status();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << program.screen();
    EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    const std::string report = read_file(err);
    if (c.exit_status == 2) {
      EXPECT_EQ(first_line(report), "velmar: error (200): program aborting due to window-CLOSE event");
      EXPECT_EQ(count_of(report, "velmar:"), 1u) << report;
    } else {
      EXPECT_EQ(first_line(report), std::string("velmar: ") + std::strerror(EIO)) << report;
    }
  }
}

// SIGTERM is no console event: nothing is reported, the terminal is given
// back, the units are closed with whole records, and the process ends by the
// signal (a shell shows 143).
TEST(Termination, SigtermDuringTheKeyWaitGivesTheTerminalBackAndEndsByTheSignal) {
  test::TempDir dir, streams;
  const fs::path err = streams.path() / "stderr";
  test::TerminalWindow program({test::program()}, program_in(dir.path(), err));
  const termios before = program.initial_settings();
  ASSERT_TRUE(line_mode(before));
  program.type(answers_to_the_key_wait);
  ASSERT_TRUE(program.wait_for_screen(key_prompt));
  ASSERT_TRUE(program.wait_for_settings(wait_mode));
  kill(program.pid(), SIGTERM);
  const int status = program.wait_status();
  ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << test::session_processes(program.pid());
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(read_file(err), "");
  EXPECT_TRUE(test::same_settings(program.settings(), before));
  const std::string file = read_file(dir.path() / "t-4.rez");
  EXPECT_TRUE(file.ends_with(std::string(kind4_hyphens, '-') + "\r\n")) << file;
}

TEST(Termination, SigtermDuringATableKeepsWholeRecordsAndEndsByTheSignal) {
  test::TempDir dir;
  test::RunningProgram program({.directory = dir.path(), .input_kind = test::InputKind::pipe});
  ASSERT_TRUE(program.type("8\nt\n1 2e9 1\n"));
  ASSERT_TRUE(test::eventually([&] { return size_so_far(dir.path() / "t-8.rez") > 20000; }, 10s, program.pid()));
  program.send(SIGTERM);
  const auto run = program.finish();
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(run.err, "");
  const std::string file = read_file(dir.path() / "t-8.rez");
  EXPECT_TRUE(ends_with_a_whole_line(file)) << tail_of(file);
}

// An interactive shell with job control that leaves the terminal as a
// stopped job had it (dash), in a terminal window of its own, at its prompt
// "$ ", in a directory holding the answers that take the program to the key
// wait.
class JobControl : public testing::Test {
 protected:
  void SetUp() override {
    const std::string dash = "/bin/dash";
    if (access(dash.c_str(), X_OK) != 0) GTEST_SKIP() << "no dash";
    write_file(dir.path() / "answers", answers_to_the_key_wait);
    shell.emplace(std::vector<std::string>{dash, "-i"}, [this] {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      setenv("PS1", "$ ", 1);
      unsetenv("ENV");
    });
    ASSERT_TRUE(shell->wait_for_screen("$ ")) << shell->screen();
    before = shell->settings();
    ASSERT_TRUE(line_mode(before));
  }

  // The shell gives its terminal back as it found it.
  bool shell_has_its_settings() const { return test::same_settings(shell->settings(), before); }

  test::TempDir dir;
  std::optional<test::TerminalWindow> shell;
  termios before{};
};

// Ctrl-Z at the key wait: the shell gets the terminal back in the settings
// the program found; fg brings the wait's own mode back, so one letter,
// without Enter, still ends the wait, unechoed, and stays pending for the
// shell. The shell's job is a `sh -c` around the program: the shell takes
// the terminal back as soon as that shell has stopped, whether or not the
// program has stopped yet.
TEST_F(JobControl, CtrlZAtTheKeyWaitGivesTheShellItsTerminalAndFgBringsTheWaitBack) {
  shell->type(std::string("sh -c '") + test::program() + " <answers 2>err; echo status=$?'\n");
  ASSERT_TRUE(shell->wait_for_screen(key_prompt)) << shell->screen();
  ASSERT_TRUE(shell->wait_for_settings(wait_mode));

  // Several stops and resumptions, each resumed as soon as the shell has the
  // settings back: the shell's fg may meet the program while it is still
  // stopping, and must never leave it stopped in a resumed job.
  std::size_t mark = 0;
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    mark = shell->screen().size();
    shell->type("\x1a");
    ASSERT_TRUE(shell->wait_for_screen("Stopped", mark)) << shell->screen().substr(mark);
    ASSERT_TRUE(shell->wait_for_screen("$ ", shell->screen().find("Stopped", mark))) << shell->screen().substr(mark);
    // The shell may show its prompt a moment before the program, stopped
    // along with the shell's job, has given the settings back.
    ASSERT_TRUE(shell->wait_for_settings([&](const termios& t) { return test::same_settings(t, before); },
                                         std::chrono::seconds(2)))
        << "the shell got the wait's mode";
    mark = shell->screen().size();
    shell->type("fg\n");
    ASSERT_TRUE(shell->wait_for_settings(wait_mode)) << "fg did not bring the wait's mode back: "
                                                     << shell->screen().substr(mark);
  }
  shell->type("x");
  ASSERT_TRUE(shell->wait_for_screen("status=0", mark)) << shell->screen().substr(mark);
  ASSERT_TRUE(shell->wait_for_screen("$ ", shell->screen().find("status=0", mark)));
  EXPECT_TRUE(shell_has_its_settings());
  shell->type("y\n");
  EXPECT_TRUE(shell->wait_for_screen("xy: not found", mark)) << "the letter was not left for the shell: "
                                                              << shell->screen().substr(mark);
  EXPECT_EQ(read_file(dir.path() / "err"), "");
  const std::string file = read_file(dir.path() / "t-4.rez");
  EXPECT_TRUE(file.ends_with(std::string(kind4_hyphens, '-') + "\r\n")) << file;
  shell->type("exit\n");
}

// A job in the background that reaches the key wait leaves the terminal's
// keys to the shell (a line typed there is the shell's, not a key press) and
// waits until fg brings it to the foreground; then one key ends it.
TEST_F(JobControl, KeyWaitInTheBackgroundWaitsForTheForeground) {
  shell->type(std::string(test::program()) + " <answers 2>err &\n");
  ASSERT_TRUE(shell->wait_for_screen(key_prompt)) << shell->screen();
  // Each command is typed once the shell has shown what the last one printed
  // and its prompt after it (what is typed earlier is echoed at once, before
  // that output).
  std::size_t mark = shell->screen().size();
  shell->type("echo typed-at-the-shell\n");
  ASSERT_TRUE(shell->wait_for_screen("\ntyped-at-the-shell\r\n$ ", mark)) << shell->screen().substr(mark);
  EXPECT_TRUE(shell_has_its_settings());
  mark = shell->screen().size();
  shell->type("jobs\n");
  ASSERT_TRUE(shell->wait_for_screen("Running", mark)) << shell->screen().substr(mark);
  ASSERT_TRUE(shell->wait_for_screen("$ ", shell->screen().find("Running", mark))) << shell->screen().substr(mark);
  mark = shell->screen().size();
  shell->type("fg\n");
  // fg names the job, then gives it the terminal.
  ASSERT_TRUE(shell->wait_for_screen(test::program(), mark)) << shell->screen().substr(mark);
  ASSERT_TRUE(shell->wait_for_settings(wait_mode)) << shell->screen().substr(mark);
  shell->type("x");
  ASSERT_TRUE(shell->wait_for_screen("$ ", shell->screen().find(test::program(), mark)))
      << shell->screen().substr(mark);
  EXPECT_TRUE(shell_has_its_settings());
  EXPECT_EQ(read_file(dir.path() / "err"), "");
  shell->type("exit\n");
}

}  // namespace
