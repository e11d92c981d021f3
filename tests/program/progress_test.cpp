// The status line of a long table in a terminal: shown while the table runs,
// never wider than the window, only in the foreground and only below a line
// end the terminal has shown, gone from the screen afterwards, and never in
// the way of a report or of the shell.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/process.h"
#include "support/run_program.h"
#include "support/terminal_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Text of the status line in all its lengths but the shortest; and the
// shortest.
const std::string status_mark = " rows (";
const std::string short_status_mark = "% done";

// A directory whose results file for base name t, kind 4, is the null device:
// long tables cost the terminal's time only.
void results_to_null_device(const test::TempDir& dir) {
  std::filesystem::create_symlink("/dev/null", dir.path() / "t-4.rez");
}

// The child's directory and the kind of terminal it is told it has (none:
// TERM unset).
void in_directory(const test::TempDir& dir, const char* term = "xterm") {
  if (chdir(dir.path().c_str()) != 0) _exit(126);
  if (term != nullptr) setenv("TERM", term, 1);
  else unsetenv("TERM");
}

// The exit status, or 128 + the signal that ended the process.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// One drawing of a status line in the bytes a terminal got: where it starts
// and its text. A drawing is a carriage return, the text (two blanks first)
// and a clear to the end of the row or of the screen; an erase is a carriage
// return and such a clear.
struct Drawing {
  std::size_t at;
  std::string text;
};

// The length of the status line's bytes at `at`, 0 when there are none.
std::size_t status_bytes_at(const std::string& bytes, std::size_t at, std::string* text = nullptr) {
  if (bytes.compare(at, 1, "\r") != 0) return 0;
  std::size_t end = at + 1;
  if (bytes.compare(end, 2, "  ") == 0) {
    while (end < bytes.size() && bytes[end] >= ' ' && bytes[end] <= '~') ++end;
    if (text != nullptr) *text = bytes.substr(at + 1, end - at - 1);
  }
  if (bytes.compare(end, 3, "\x1b[K") != 0 && bytes.compare(end, 3, "\x1b[J") != 0) return 0;
  end += 3;
  if (end - at > 4 && bytes.compare(end, 1, "\r") == 0) ++end;  // a drawing may take the cursor back
  return end - at;
}

std::vector<Drawing> drawings(const std::string& bytes, std::size_t from = 0) {
  std::vector<Drawing> found;
  for (std::size_t at = bytes.find('\r', from); at != std::string::npos; at = bytes.find('\r', at + 1)) {
    std::string text;
    if (status_bytes_at(bytes, at, &text) > 0 && !text.empty()) found.push_back({at, text});
  }
  return found;
}

// The bytes without the status line's: what the terminal would have shown
// had there been no status line.
std::string without_status_line(const std::string& bytes) {
  std::string rest;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = status_bytes_at(bytes, at);
    if (length > 0) {
      at += length;
    } else {
      rest += bytes[at++];
    }
  }
  return rest;
}

// What the dialog of one table of `rows` rows shows, declined at once.
std::vector<std::string> dialog_text(long rows) {
  return {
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
}

// Answers the kind and the name, then starts a table of `rows` rows, each
// answer typed once its prompt shows (the last once the program reads it).
void start_table(test::TerminalWindow& session, long rows) {
  ASSERT_TRUE(session.wait_for_screen("(4;8;16): ", 0, 20s)) << test::session_processes(session.pid());
  session.type("4\r");
  ASSERT_TRUE(session.wait_for_screen("(NO extension): ", 0, 20s)) << session.screen();
  session.type("t\r");
  ASSERT_TRUE(session.wait_for_screen("xStep: ", 0, 20s)) << session.screen();
  ASSERT_TRUE(session.wait_until_reading()) << session.screen();
  session.type("1 " + std::to_string(rows) + " 1\r");
}

// One table in a window of its own, to its end: `during` runs while the
// table does (it returns false when the table ended too soon for it).
struct TableRun {
  long rows = 500000;
  int columns = 80;
  const char* term = "xterm";
  bool pasted = false;  // the three answers in one write, at the first prompt
  std::function<bool(test::TerminalWindow&)> during = [](test::TerminalWindow&) { return true; };
};

struct TableOutcome {
  std::optional<test::TerminalWindow> session;
  Clock::duration table_time{};  // from the last answer to the next prompt
  bool during_done = false;
};

void run_table(const TableRun& how, const test::TempDir& dir, TableOutcome& outcome) {
  outcome.session.emplace(std::vector<std::string>{test::program()}, [&] { in_directory(dir, how.term); },
                          how.columns);
  test::TerminalWindow& session = *outcome.session;
  if (how.pasted) {
    ASSERT_TRUE(session.wait_for_screen("(4;8;16): ", 0, 20s));
    session.type("4\rt\r1 " + std::to_string(how.rows) + " 1\r");
  } else {
    ASSERT_NO_FATAL_FAILURE(start_table(session, how.rows));
  }
  const auto started = Clock::now();
  outcome.during_done = how.during(session);
  ASSERT_TRUE(session.wait_for_screen("Another Range? (Y,y / char):", 0, 300s)) << session.screen();
  outcome.table_time = Clock::now() - started;
  session.type("n\r");
  ASSERT_TRUE(session.wait_for_screen("Apasa orice tasta", 0, 20s)) << session.screen();
  // A key pressed once the wait has taken the terminal's echo away (or once
  // the run has ended, when a line typed during the table ended it).
  ASSERT_TRUE(session.wait_for_settings(
      [&](const termios& t) { return !(t.c_lflag & (ICANON | ECHO)) || session.has_ended(); }));
  session.type("x");
  EXPECT_EQ(exit_code(session.wait_status(60s)), 0);
}

// Runs tables of more and more rows until `enough` holds of one (a fast
// machine needs a longer table for the line to show).
void run_long_enough(TableRun how, const test::TempDir& dir, TableOutcome& outcome,
                     const std::function<bool(const TableOutcome&)>& enough) {
  for (;; how.rows *= 4) {
    ASSERT_NO_FATAL_FAILURE(run_table(how, dir, outcome));
    if (testing::Test::HasFatalFailure() || enough(outcome)) return;
    ASSERT_LT(how.rows, 100000000) << "the table never ran long enough";
  }
}

bool has_drawing(const TableOutcome& outcome) { return !drawings(outcome.session->screen()).empty(); }
bool ran_two_seconds(const TableOutcome& outcome) { return outcome.table_time > 2s; }
bool during_done(const TableOutcome& outcome) { return outcome.during_done; }

// The row count of the table that `screen` shows typed at the range prompt;
// 0 when it shows none.
long rows_typed(const std::string& screen) {
  const std::size_t answer = screen.find("xStep: 1 ");
  return answer == std::string::npos ? 0 : std::strtol(screen.c_str() + answer + 9, nullptr, 10);
}

TEST(TableProgress, ErasedBeforeTheNextOutputSoTheScreenIsAsWithoutIt) {
  test::TempDir dir;
  results_to_null_device(dir);
  TableOutcome outcome;
  TableRun how;
  ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, has_drawing));
  const std::string& screen = outcome.session->screen();
  const long rows = rows_typed(screen);
  EXPECT_EQ(test::screen_of(screen), dialog_text(rows));
  EXPECT_EQ(outcome.session->lines(), dialog_text(rows));
  // The line said how far the table had come, and how fast.
  const std::string line = drawings(screen).back().text;
  EXPECT_NE(line.find(" of " + std::to_string(rows) + " rows ("), std::string::npos) << line;
  EXPECT_NE(line.find(" rows/s, "), std::string::npos) << line;
}

// A table of a few thousand rows ends well within its quiet first second:
// nothing of a line on the screen, not even for a moment.
TEST(TableProgress, AShortTableDrawsNoLine) {
  test::TempDir dir;
  results_to_null_device(dir);
  TableOutcome outcome;
  TableRun how;
  how.rows = 5000;
  ASSERT_NO_FATAL_FAILURE(run_table(how, dir, outcome));
  EXPECT_TRUE(drawings(outcome.session->screen()).empty()) << outcome.session->screen();
  EXPECT_EQ(outcome.session->screen().find('\x1b'), std::string::npos) << outcome.session->screen();
  EXPECT_EQ(outcome.session->lines(), dialog_text(5000));
}

// A window narrower than the line: a shorter text, never as wide as the
// window; below the shortest text, no line at all.
TEST(TableProgress, NarrowWindowsGetAShorterLineThatNeverWraps) {
  struct Case {
    int columns;
    std::string mark;  // in the text drawn
  };
  for (const Case& c : {Case{30, status_mark}, Case{20, short_status_mark}}) {
    SCOPED_TRACE(c.columns);
    test::TempDir dir;
    results_to_null_device(dir);
    TableOutcome outcome;
    TableRun how;
    how.columns = c.columns;
    ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, has_drawing));
    const std::string& screen = outcome.session->screen();
    const long rows = rows_typed(screen);
    EXPECT_EQ(outcome.session->lines(), dialog_text(rows)) << screen;
    for (const Drawing& drawing : drawings(screen)) {
      EXPECT_LT(drawing.text.size(), static_cast<std::size_t>(c.columns)) << drawing.text;
      EXPECT_NE(drawing.text.find(c.mark), std::string::npos) << drawing.text;
    }
  }
  // Below 20 columns nothing is drawn.
  test::TempDir dir;
  results_to_null_device(dir);
  TableOutcome outcome;
  TableRun how;
  how.columns = 19;
  ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, ran_two_seconds));
  EXPECT_TRUE(drawings(outcome.session->screen()).empty());
  EXPECT_EQ(outcome.session->lines(), dialog_text(rows_typed(outcome.session->screen())));
}

// The window narrowed during the table (the terminal rewraps the line shown
// onto two rows), then widened again.
TEST(TableProgress, AResizeDuringTheTableLeavesNothingBehind) {
  test::TempDir dir;
  results_to_null_device(dir);
  TableOutcome outcome;
  TableRun how;
  how.rows = 1000000;
  how.columns = 100;
  how.during = [](test::TerminalWindow& session) {
    if (!session.wait_for_screen(status_mark, 0, 60s)) return false;
    session.resize(40);
    // Several lines drawn at the new width, then the window widened again.
    for (int update = 0; update < 4; ++update) {
      if (!session.wait_for_screen(status_mark, session.screen().size(), 5s)) return false;
    }
    if (session.screen().find("Another Range?") != std::string::npos) return false;
    // Meanwhile the last line drawn under the answers, and nothing left of
    // the wider one.
    if (!session.wait_for_screen("\x1b[J\r", session.screen().rfind(status_mark), 5s)) return false;
    const std::vector<std::string> now = session.lines();
    EXPECT_EQ(now.size(), 4u) << session.screen();
    EXPECT_EQ(now.back(), drawings(session.screen()).back().text) << session.screen();
    session.resize(100);
    return session.wait_for_screen(status_mark, session.screen().size(), 5s) &&
           session.screen().find("Another Range?") == std::string::npos;
  };
  ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, during_done));
  const test::TerminalWindow& session = *outcome.session;
  const long rows = rows_typed(session.screen());
  EXPECT_EQ(session.lines(), dialog_text(rows)) << session.screen();
}

// Answers pasted in one write at the first prompt are echoed before the
// prompts that ask for them: the prompt before the table stands on the
// cursor's line. That table gets no status line, and the screen keeps every
// prompt.
TEST(TableProgress, AnswersPastedAheadGetNoLineAndThePromptsStay) {
  test::TempDir dir;
  results_to_null_device(dir);
  TableOutcome outcome;
  TableRun how;
  how.pasted = true;
  ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, ran_two_seconds));
  const std::string& screen = outcome.session->screen();
  EXPECT_TRUE(drawings(screen).empty()) << screen;
  const std::vector<std::string> lines = outcome.session->lines();
  EXPECT_EQ(lines, test::screen_of(without_status_line(screen), 80));
  bool prompt_kept = false;
  for (const std::string& line : lines) prompt_kept |= line.ends_with(" Input xStart, xEnd (0=stop), xStep:");
  EXPECT_TRUE(prompt_kept) << screen;
}

// A line typed during the table is echoed where the cursor stands, and its
// line end moves the cursor on: no line is drawn after it.
TEST(TableProgress, ALineTypedDuringTheTableEndsTheDrawing) {
  test::TempDir dir;
  results_to_null_device(dir);
  TableOutcome outcome;
  TableRun how;
  std::size_t typed_at = 0;
  how.during = [&](test::TerminalWindow& session) {
    if (!session.wait_for_screen(status_mark, 0, 60s)) return false;
    typed_at = session.screen().size();
    session.type("n\r");
    std::this_thread::sleep_for(1500ms);
    return session.screen().find("Another Range?") == std::string::npos;
  };
  ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, during_done));
  const std::string& screen = outcome.session->screen();
  // The echo may come while a drawing is on its way; none starts after it.
  const std::size_t echo = screen.find("n\r\n", typed_at);
  ASSERT_NE(echo, std::string::npos) << screen.substr(typed_at);
  EXPECT_TRUE(drawings(screen, echo).empty()) << screen.substr(echo);
}

// Keys typed during a table, with or without Enter: their echo stays as the
// terminal showed it, the line goes around it and is not drawn again, and the
// screen ends as it would with no status line at all (TERM=dumb), with the
// same answers read.
TEST(TableProgress, KeysTypedDuringTheTableStayAsEchoedAndTheScreenIsAsWithoutTheLine) {
  const struct {
    const char* what;
    std::string typed;       // during the table
    std::string at_prompt;   // at "Another Range?", when it is not answered by what was typed
  } cases[] = {
      {"a key, then Enter at the prompt: another range", "y", "\r"},
      {"a word and Enter: the answer", "no\r", ""},
      {"Enter alone: the answer", "\r", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> screens[2];
    for (long rows = 500000;; rows *= 4) {
      bool typed_during_the_table = true;
      for (const int dumb : {0, 1}) {
        test::TempDir dir;
        results_to_null_device(dir);
        test::TerminalWindow session({test::program()}, [&] { in_directory(dir, dumb ? "dumb" : "xterm"); });
        start_table(session, rows);
        if (dumb) {
          std::this_thread::sleep_for(1500ms);
        } else {
          ASSERT_TRUE(session.wait_for_screen(status_mark, 0, 60s)) << session.screen();
        }
        session.type(c.typed);
        std::this_thread::sleep_for(1s);  // several updates of a line meanwhile
        typed_during_the_table &= session.screen().find("Another Range?") == std::string::npos;
        if (!typed_during_the_table) break;
        ASSERT_TRUE(session.wait_for_screen("Another Range? (Y,y / char):", 0, 300s)) << session.screen();
        if (!c.at_prompt.empty()) {
          session.type(c.at_prompt);
          ASSERT_TRUE(session.wait_for_screen("xStep: ", session.screen().find("Another Range?"), 20s));
          ASSERT_TRUE(session.wait_until_reading());
          session.type("0 0 0\r");
        } else {
          ASSERT_TRUE(session.wait_for_screen("Apasa orice tasta", 0, 20s)) << session.screen();
          std::this_thread::sleep_for(300ms);
          session.type("x");
        }
        EXPECT_EQ(exit_code(session.wait_status(60s)), 0);
        screens[dumb] = session.lines();
        if (!dumb) {
          EXPECT_FALSE(drawings(session.screen()).empty()) << "no line was drawn";
        }
      }
      if (typed_during_the_table) break;
      ASSERT_LT(rows, 100000000) << "the table never ran long enough";
    }
    EXPECT_EQ(screens[0], screens[1]);
  }
}

// A terminal that cannot take a line back (TERM dumb, empty or unset) gets
// no status line: not one escape sequence.
TEST(TableProgress, NoLineOnADumbTerminal) {
  for (const char* term : {"dumb", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(term == nullptr ? "TERM unset" : std::string("TERM=") + term);
    test::TempDir dir;
    results_to_null_device(dir);
    TableOutcome outcome;
    TableRun how;
    how.term = term;
    ASSERT_NO_FATAL_FAILURE(run_long_enough(how, dir, outcome, ran_two_seconds));
    EXPECT_EQ(outcome.session->screen().find('\x1b'), std::string::npos) << outcome.session->screen();
  }
}

// Whether SIGCONT is pending for the process `pid` (its shared pending set).
bool continue_pending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGCONT - 1) & 1) != 0;
  }
  return false;
}

// Also when the thread that takes the signals comes to the interrupt late
// (a loaded machine keeps it off the processors): the table draws nothing
// over the key's echo meanwhile. A preloaded library makes that thread late
// for its next wait, once it has taken a SIGCONT.
TEST(TableProgress, AnInterruptDuringTheTableReportsOnACleanLine) {
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "the signal thread late" : "the signal taken at once");
    test::TempDir dir;
    results_to_null_device(dir);
    const std::string library = test::build_path("late_signal_thread.so");
    const char* asan_options = getenv("ASAN_OPTIONS");
    // The sanitizers' runtime, where there is one, no longer comes first.
    const std::string options = std::string(asan_options != nullptr ? asan_options : "") + ":verify_asan_link_order=0";
    test::TerminalWindow session({test::program()}, [&] {
      in_directory(dir);
      if (!late) return;
      setenv("LD_PRELOAD", library.c_str(), 1);
      setenv("ULP_LATE_SIGWAIT_MS", "1500", 1);
      setenv("ASAN_OPTIONS", options.c_str(), 1);
    });
    start_table(session, 2000000000);
    ASSERT_TRUE(session.wait_for_screen(status_mark, 0, 120s));
    if (late) {
      kill(session.pid(), SIGCONT);
      ASSERT_TRUE(test::eventually([&] { return !continue_pending(session.pid()); }, 10s, session.pid()));
    }
    session.type("\x03");
    EXPECT_EQ(exit_code(session.wait_status(std::chrono::seconds(60))), 0);
    const std::vector<std::string> screen = session.lines();
    ASSERT_GE(screen.size(), 5u);
    EXPECT_EQ(screen[2], " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1");
    // The interrupt key echoes as ^C where the status line stood, then the report.
    EXPECT_EQ(screen[3], "^Cvelmar: error (200): program aborting due to control-C event");
    for (const std::string& line : screen) EXPECT_EQ(line.find(status_mark), std::string::npos) << line;
    // The line went before the report came (a report as wide as the line would
    // hide one written over it).
    const std::string& bytes = session.screen();
    const std::size_t report = bytes.find("velmar: error (200)");
    std::size_t drawn_end = 0;
    for (const Drawing& drawing : drawings(bytes)) {
      if (drawing.at < report) drawn_end = drawing.at + status_bytes_at(bytes, drawing.at);
    }
    EXPECT_NE(bytes.substr(drawn_end, report - drawn_end).find("\x1b[K"), std::string::npos)
        << bytes.substr(drawn_end, report - drawn_end);
  }
}

// An interrupt at once after the window narrowed, before any update at the
// new width: the line, which the terminal has rewrapped onto several rows,
// goes whole, and the report starts its own line at its first column.
TEST(TableProgress, AnInterruptAtOnceAfterTheWindowNarrowedLeavesNoFragment) {
  test::TempDir dir;
  results_to_null_device(dir);
  test::TerminalWindow session({test::program()}, [&] { in_directory(dir); });
  start_table(session, 2000000000);
  ASSERT_TRUE(session.wait_for_screen(status_mark, 0, 120s));
  session.resize(25);
  kill(session.pid(), SIGINT);
  EXPECT_EQ(exit_code(session.wait_status(60s)), 0);
  const std::vector<std::string> screen = session.lines();
  ASSERT_GE(screen.size(), 5u) << session.screen();
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 4),
            (std::vector<std::string>{" Input real kind (4;8;16): 4", "Input file name (NO extension): t",
                                      " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1",
                                      "velmar: error (200): program aborting due to control-C event"}))
      << session.screen();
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
  const std::vector<std::string> screen = session.lines();
  ASSERT_EQ(screen.size(), 3u) << session.screen();
  EXPECT_EQ(screen[2], " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1");
}

// ---- A terminal that rewraps its lines on a resize (tmux) -------------------

// A tmux server of the test's own (its socket in the test's directory) with
// one window, `columns` wide, running the program there.
class TmuxWindow {
 public:
  TmuxWindow(const test::TempDir& dir, int columns) : dir_(dir), socket_((dir.path() / "tmux").string()) {
    tmux({"-f", "/dev/null", "new-session", "-d", "-s", "w", "-x", std::to_string(columns), "-y", "24", "-c",
          dir.path().string(), test::program(), ";", "set-option", "-g", "remain-on-exit", "on"});
  }
  ~TmuxWindow() { tmux({"kill-server"}); }
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  void keys(const std::string& text) { tmux({"send-keys", "-t", "w", "-l", text}); }
  void key(const std::string& name) { tmux({"send-keys", "-t", "w", name}); }
  void resize(int columns) { tmux({"resize-window", "-t", "w", "-x", std::to_string(columns), "-y", "24"}); }
  bool ended() { return tmux({"display-message", "-p", "-t", "w", "#{pane_dead}"}) == "1\n"; }
  // Every line the window holds, its history first, wrapped lines joined.
  std::vector<std::string> lines() {
    std::vector<std::string> lines;
    std::istringstream text(tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "w"}));
    for (std::string line; std::getline(text, line);) lines.push_back(line.erase(line.find_last_not_of(' ') + 1));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  // The lines that show `text`.
  int count(const std::string& text) {
    int n = 0;
    for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  bool shows(const std::string& text) { return count(text) > 0; }

 private:
  // Runs tmux on the test's server; what it printed.
  std::string tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/usr/bin/tmux", "-S", socket_});
    const std::filesystem::path out = dir_.path() / "tmux-output";
    const pid_t pid = test::start_process(arguments, [&] {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) _exit(126);
      dup2(fd, STDOUT_FILENO);
      unsetenv("TMUX");
    });
    test::wait_process(pid, 10s);
    std::ifstream file(out);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  const test::TempDir& dir_;
  std::string socket_;
};

bool eventually_true(const std::function<bool()>& done, Clock::duration limit) {
  for (const auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
    if (done()) return true;
  }
  return false;
}

// A window narrowed below 20 columns during a table, then widened: the line
// shown goes at the first update at the narrow width (this terminal rewraps
// it onto several rows there, and keeps a screen cleared from its first row
// in its history), comes back once only when the window is wide again, and
// an interrupt leaves none behind its report, after the key's echo.
TEST(TableProgress, ANarrowedThenWidenedWindowInATerminalThatRewrapsKeepsOneLineAtMost) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
  test::TempDir dir;
  std::filesystem::create_symlink("/dev/null", dir.path() / "t-16.rez");
  TmuxWindow window(dir, 80);
  ASSERT_TRUE(eventually_true([&] { return window.shows("(4;8;16):"); }, 20s)) << testing::PrintToString(window.lines());
  window.keys("16");
  window.key("Enter");
  ASSERT_TRUE(eventually_true([&] { return window.shows("(NO extension):"); }, 20s));
  window.keys("t");
  window.key("Enter");
  ASSERT_TRUE(eventually_true([&] { return window.shows("xStep:"); }, 20s));
  window.keys("1 2 1e-7");
  window.key("Enter");
  ASSERT_TRUE(eventually_true([&] { return window.shows(status_mark); }, 60s));
  std::this_thread::sleep_for(1s);  // a few updates at the first width
  window.resize(18);
  std::this_thread::sleep_for(1s);  // a few updates at that width
  window.resize(80);
  EXPECT_TRUE(eventually_true([&] { return window.shows(status_mark); }, 20s));
  std::this_thread::sleep_for(500ms);  // and a few more at this one
  EXPECT_EQ(window.count(status_mark), 1) << testing::PrintToString(window.lines());
  window.key("C-c");
  ASSERT_TRUE(eventually_true([&] { return window.ended(); }, 60s));
  const std::vector<std::string> lines = window.lines();
  ASSERT_GE(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{" Input real kind (4;8;16): 16", "Input file name (NO extension): t",
                                      " Input xStart, xEnd (0=stop), xStep: 1 2 1e-7",
                                      "^Cvelmar: error (200): program aborting due to control-C event"}));
  for (const std::string& line : lines) EXPECT_EQ(line.find(status_mark), std::string::npos) << line;
}

// ---- Job control: the table as a job of an interactive shell ---------------

// The process of `session` whose command name is `name`; -1 when none is.
pid_t process_in_session(pid_t session, const std::string& name) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return -1;
  pid_t found = -1;
  while (const dirent* entry = readdir(processes)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid pgrp session ...
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    long parent = 0, group = 0, its_session = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group, &its_session) != 4) continue;
    if (its_session == session && line.substr(open + 1, close - open - 1) == name.substr(0, 15)) found = pid;
  }
  closedir(processes);
  return found;
}

// An interactive shell with job control (dash) at its prompt "$ ", in a
// window of its own, in a directory whose results file is the null device;
// the program it starts is killed when the test ends.
class StatusLineJobs : public testing::Test {
 protected:
  void SetUp() override {
    if (access("/bin/dash", X_OK) != 0) GTEST_SKIP() << "no dash";
    results_to_null_device(dir);
    shell.emplace(std::vector<std::string>{"/bin/dash", "-i"}, [this] {
      in_directory(dir);
      setenv("PS1", "$ ", 1);
      unsetenv("ENV");
    });
    ASSERT_TRUE(shell->wait_for_screen("$ ")) << shell->screen();
  }
  void TearDown() override {
    if (program > 0) kill(program, SIGKILL);
  }

  // The program as the shell's job in the foreground, in a table long enough
  // for the test, with its status line shown. It is started by a short name,
  // so that the shell's line about the job is shorter than the status line.
  void start_long_table() {
    std::filesystem::create_symlink(test::program(), dir.path() / std::filesystem::path(test::program()).filename());
    shell->type("./" + std::filesystem::path(test::program()).filename().string() + "\n");
    start_table(*shell, 30000000);
    program = process_in_session(shell->pid(), std::filesystem::path(test::program()).filename());
    ASSERT_GT(program, 0);
    ASSERT_TRUE(shell->wait_for_screen(status_mark, 0, 60s)) << shell->screen();
  }

  // Ctrl-Z: the job stops and the shell has its prompt back; its line about
  // the job, which it writes after the key's echo, stands alone.
  void stop_the_job() {
    const std::size_t mark = shell->screen().size();
    shell->type("\x1a");
    ASSERT_TRUE(shell->wait_for_screen("Stopped", mark)) << shell->screen().substr(mark);
    ASSERT_TRUE(shell->wait_for_screen("$ ", shell->screen().find("Stopped", mark))) << shell->screen().substr(mark);
    const std::string name = "./" + std::filesystem::path(test::program()).filename().string();
    bool shell_line_alone = false;
    for (const std::string& line : shell->lines()) {
      shell_line_alone |= line.find("Stopped") != std::string::npos && line.ends_with(" " + name);
    }
    EXPECT_TRUE(shell_line_alone) << shell->screen().substr(mark);
  }

  // Nothing of the status line on the screen.
  void expect_no_status_line_shown() {
    for (const std::string& line : shell->lines()) {
      EXPECT_EQ(line.find(status_mark), std::string::npos) << line << "\n" << shell->screen();
    }
  }

  test::TempDir dir;
  std::optional<test::TerminalWindow> shell;
  pid_t program = -1;
};

// Ctrl-Z takes the line back before the shell writes; in the background the
// job draws nothing, so what is typed at the shell stays as typed.
TEST_F(StatusLineJobs, InTheBackgroundNothingIsDrawnOverTheShell) {
  ASSERT_NO_FATAL_FAILURE(start_long_table());
  ASSERT_NO_FATAL_FAILURE(stop_the_job());
  expect_no_status_line_shown();
  std::size_t mark = shell->screen().size();
  shell->type("bg\n");
  ASSERT_TRUE(shell->wait_for_screen("$ ", mark + 3)) << shell->screen().substr(mark);
  const std::size_t in_background = shell->screen().size();
  // Typed slowly enough for several updates of a status line meanwhile.
  shell->type("echo typed-at");
  std::this_thread::sleep_for(1s);
  shell->type("-the-shell");
  std::this_thread::sleep_for(1s);
  shell->type("\n");
  ASSERT_TRUE(shell->wait_for_screen("\ntyped-at-the-shell\r\n$ ", in_background))
      << shell->screen().substr(in_background);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(drawings(shell->screen(), in_background).empty()) << shell->screen().substr(in_background);
  const std::vector<std::string> lines = shell->lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "typed-at-the-shell");
  EXPECT_EQ(lines[lines.size() - 3], "$ echo typed-at-the-shell");
  EXPECT_NE(process_in_session(shell->pid(), std::filesystem::path(test::program()).filename()), -1)
      << "the job still runs";
}

// Ctrl-Z and fg during a table: the line goes before the shell's "Stopped",
// comes back once the job has the terminal again, and an interrupt then
// reports on a clean line.
TEST_F(StatusLineJobs, CtrlZAndFgDuringATable) {
  ASSERT_NO_FATAL_FAILURE(start_long_table());
  ASSERT_NO_FATAL_FAILURE(stop_the_job());
  expect_no_status_line_shown();
  const std::size_t mark = shell->screen().size();
  shell->type("fg\n");
  ASSERT_TRUE(shell->wait_for_screen(status_mark, mark, 20s)) << "not drawn again: " << shell->screen().substr(mark);
  shell->type("\x03");
  ASSERT_TRUE(shell->wait_for_screen("velmar: error (200)", mark, 20s)) << shell->screen().substr(mark);
  ASSERT_TRUE(shell->wait_for_screen("$ ", shell->screen().find("velmar: error (200)", mark)));
  expect_no_status_line_shown();
  bool report_on_its_line = false;
  for (const std::string& line : shell->lines()) {
    report_on_its_line |= line.starts_with("velmar: error (200)") || line.starts_with("^Cvelmar: error (200)");
  }
  EXPECT_TRUE(report_on_its_line) << shell->screen().substr(mark);
}

}  // namespace
