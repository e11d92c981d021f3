// What only the Windows platform layer does, under wine (the contract that
// every system keeps is tests/platform/): the results file's share mode,
// names that only Windows refuses; and, in a child process of this program,
// the reports of the console events that wine cannot deliver (Ctrl-Break, the
// console closed), the hand-over of a console that has gone to the close
// event, and the report of processor faults; the load offset of a module that
// the loader moved; and, for the end-to-end tests, which run it at a console,
// the key test's table of key presses and the status line of a long table,
// also on a console that goes away.
#include <windows.h>
#include <xmmintrin.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/progress.h"
#include "io/statements.h"
#include "platform/platform.h"
#include "platform/windows/console.h"
#include "platform/windows/image.h"
#include "platform/windows/long_names.h"
#include "platform/windows/text.h"
#include "rt/console_events.h"
#include "rt/diagnostics.h"
#include "rt/faults.h"
#include "rt/messages.h"
#include "rt/startup.h"

namespace {

std::string temp_directory() {
  char base[MAX_PATH + 1];
  GetTempPathA(sizeof base, base);
  char name[MAX_PATH + 1];
  GetTempFileNameA(base, "ulp", 0, name);
  DeleteFileA(name);
  CreateDirectoryA(name, nullptr);
  return name;
}

std::string read_whole(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  std::string text;
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// ---- The results file: what only Windows adds ------------------------------

// The share mode: others may read the open file, but neither write nor
// delete it.
TEST(ResultsFile, OthersMayReadButNeitherWriteNorDeleteItWhileOpen) {
  const std::string name = temp_directory() + "\\t-4.rez";
  const platform::OpenResult file = platform::open_results_file(name);
  ASSERT_EQ(file.failure, platform::OpenFailure::none);
  EXPECT_EQ(platform::write_all(file.handle, "first\r\n").error, 0);
  const HANDLE writer = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileA(name.c_str()));
  EXPECT_EQ(read_whole(name), "first\r\n");
  EXPECT_EQ(platform::close(file.handle), 0);
}

TEST(ResultsFile, CharactersThatNoWindowsNameHasAreABadName) {
  const std::string directory = temp_directory();
  for (const std::string& name : {directory + "\\t<-4.rez", directory + "\\a|b-4.rez"}) {
    const platform::OpenResult result = platform::open_results_file(name);
    EXPECT_EQ(result.failure, platform::OpenFailure::bad_name) << name << " error " << result.error;
    EXPECT_EQ(result.handle, platform::no_handle) << name;
  }
}

TEST(ResultsFile, AbsoluteNameResolvesTheParentDirectory) {
  char current[MAX_PATH + 1];
  GetCurrentDirectoryA(sizeof current, current);
  std::string expected = current;
  if (expected.back() != '\\') expected += '\\';
  EXPECT_EQ(platform::absolute_name(".\\sub\\..\\t-4.rez"), expected + "t-4.rez");
}

// ---- Names longer than MAX_PATH ---------------------------------------------

// A full name of MAX_PATH (260) characters or more goes to the file functions
// in its long form; anything else as it is.
TEST(LongNames, TheLongFormOfAFullName) {
  const std::wstring long_part(300, L'a');
  const std::wstring at_limit(MAX_PATH - 1 - 3, L'a');  // with "C:\\", one short of MAX_PATH
  const struct {
    std::wstring full;
    std::wstring form;
  } cases[] = {
      {L"C:\\dir\\t-4.rez", L"C:\\dir\\t-4.rez"},
      {L"C:\\" + at_limit, L"C:\\" + at_limit},
      {L"C:\\" + at_limit + L"a", L"\\\\?\\C:\\" + at_limit + L"a"},
      {L"Z:\\tmp\\" + long_part, L"\\\\?\\Z:\\tmp\\" + long_part},
      {L"\\\\server\\share\\" + long_part, L"\\\\?\\UNC\\server\\share\\" + long_part},
      {L"\\\\?\\C:\\" + long_part, L"\\\\?\\C:\\" + long_part},
      {L"\\\\.\\device\\" + long_part, L"\\\\.\\device\\" + long_part},
      {L"relative\\" + long_part, L"relative\\" + long_part},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::windows::long_name_form(c.full), c.form) << c.full.size() << " characters";
  }
}

// What wine allows: a results file under a 300-character name opens, named
// absolutely or relative to the current directory, and its absolute name is
// the whole of it.
TEST(LongNames, AResultsFileUnderA300CharacterNameOpens) {
  const std::string base = temp_directory();
  std::wstring directory = L"\\\\?\\" + platform::windows::full_path(platform::windows::to_wide(base));
  std::string relative;
  for (int level = 0; level < 3; ++level) {
    directory += L"\\" + std::wstring(90, L'd');
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr)) << GetLastError();
    relative += std::string(90, 'd') + "\\";
  }
  const std::string absolute = platform::windows::from_wide(directory.substr(4)) + "\\t-4.rez";
  ASSERT_GT(absolute.size(), 300u);
  ASSERT_TRUE(SetCurrentDirectoryA(base.c_str()));
  for (const std::string& name : {absolute, relative + "t-4.rez"}) {
    const platform::OpenResult file = platform::open_results_file(name);
    ASSERT_EQ(file.failure, platform::OpenFailure::none) << name.size() << " characters, error " << file.error;
    EXPECT_EQ(platform::write_all(file.handle, "kept\r\n").error, 0);
    EXPECT_EQ(platform::close(file.handle), 0);
  }
  EXPECT_EQ(platform::absolute_name(relative + "t-4.rez"), absolute);
}

// ---- The image: where the loader put it ------------------------------------

// A second copy of this program's file, loaded as an image beside the running
// one, cannot have the preferred base: the loader moves it. Both copies are
// the same image, so their load offsets differ by exactly the distance
// between them, and the moved one's is not zero.
TEST(Image, AMovedCopyIsOffsetByTheDistanceTheLoaderMovedIt) {
  char self[MAX_PATH + 1];
  ASSERT_NE(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  const std::string copy = temp_directory() + "\\copy.exe";
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  const HMODULE moved = LoadLibraryExA(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(moved, nullptr) << GetLastError();
  const HMODULE running = GetModuleHandleA(nullptr);
  ASSERT_NE(moved, running);
  const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(moved) - reinterpret_cast<std::uintptr_t>(running);
  EXPECT_EQ(platform::windows::load_offset(moved) - platform::windows::load_offset(running), distance);
  EXPECT_NE(platform::windows::load_offset(moved), 0u);
  FreeLibrary(moved);
}

// ---- Start-up: the floating-point control state ----------------------------

// The only start of the run in this process (the children start their own).
TEST(StartRun, LoadsTheControlStateWhateverItWasBefore) {
  // Flush-to-zero, denormals-are-zero, round toward zero, an unmasked
  // exception; x87 at 64-bit precision rounding up.
  _mm_setcsr(0x8000 | 0x0040 | 0x6000 | 0x1F00);
  const unsigned short odd_word = 0x0B7F;
  asm volatile("fldcw %0" : : "m"(odd_word));
  rt::start_run();
  unsigned short word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  EXPECT_EQ(_mm_getcsr(), 0x1F80u);
  EXPECT_EQ(word, 0x027F);
  // By their bits: with denormals-are-zero a comparison takes a subnormal for zero.
  volatile float tiny = 1.40129846e-45f, half = 0.5f, zero = 0.0f, four = 4.0f;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(zero + tiny), 1u);  // a subnormal result is delivered
  EXPECT_EQ(std::bit_cast<std::uint32_t>(tiny * half), 0u);  // 2^-150 ties to even: zero
  EXPECT_EQ(std::bit_cast<std::uint32_t>(tiny * four), 4u);  // a subnormal operand keeps its value
}

// ---- In a child process: the console events and the processor faults -------

struct ChildRun {
  std::string err;
  DWORD status = 0;
};

// Runs this program again with `arguments`, its standard error in a file.
ChildRun run_child(const std::string& arguments) {
  char self[MAX_PATH + 1];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string err_name = temp_directory() + "\\err.txt";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE err = CreateFileA(err_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = err;
  startup.hStdError = err;
  std::string command = "\"" + std::string(self) + "\" " + arguments;
  PROCESS_INFORMATION process{};
  ChildRun run;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(err);
    run.status = 0xFFFFFFFF;
    return run;
  }
  CloseHandle(err);
  WaitForSingleObject(process.hProcess, 120000);
  GetExitCodeProcess(process.hProcess, &run.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.err = read_whole(err_name);
  return run;
}

const std::string traceback_header =
    "Image              PC        Routine            Line        Source             \r\n";

// wine delivers neither Ctrl-Break nor the close of the console: the handler
// is called as the system would call it, on a thread of its own.
TEST(ConsoleEvents, BreakAndCloseReportTheirWordAndEndWithTheirNumber) {
  const struct {
    DWORD type;
    DWORD status;
    const char* word;
  } cases[] = {{CTRL_C_EVENT, 0, "control-C"}, {CTRL_BREAK_EVENT, 1, "control-BREAK"}, {CTRL_CLOSE_EVENT, 2, "window-CLOSE"}};
  for (const auto& c : cases) {
    const ChildRun run = run_child("--console-event " + std::to_string(c.type));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.find("velmar: error (200): program aborting due to " + std::string(c.word) + " event\r\r\n" +
                           traceback_header),
              0u)
        << run.err;
    EXPECT_EQ(run.err.find("Stack trace terminated abnormally."), std::string::npos) << run.err;
  }
}

// A stream or the key wait that meets a console that has gone hands the close
// event to the handler, which ends the run with its report. When this thread
// is ending the run already, the handler leaves the end to it: the hand-over
// returns, and nothing is reported twice.
TEST(ConsoleEvents, AGoneConsoleIsHandedToTheCloseEventOnce) {
  const ChildRun handed = run_child("--close-hand-over alone");
  EXPECT_EQ(handed.status, 2u) << handed.err;
  const std::string report = "velmar: error (200): program aborting due to window-CLOSE event\r\r\n";
  EXPECT_EQ(handed.err.find(report + traceback_header), 0u) << handed.err;
  const ChildRun ending = run_child("--close-hand-over ending");
  EXPECT_EQ(ending.status, 97u) << ending.err;
  EXPECT_EQ(ending.err, "");
}

// The handler's part of a shut-down: the units closed, the event passed on.
TEST(ConsoleEvents, AShutDownIsPassedOn) {
  EXPECT_FALSE(rt::console_event_handler(platform::ConsoleEvent::shut_down));
}

TEST(Faults, EachIsReportedWithItsNumberAndATraceback) {
  const struct {
    const char* name;
    unsigned number;
    const char* text;
  } cases[] = {
      {"access", rt::fault_invalid_memory_access, "processor fault - invalid memory access"},
      {"stack", rt::fault_stack_overflow, "processor fault - stack overflow"},
      {"divide", rt::fault_arithmetic_trap, "processor fault - arithmetic trap"},
      {"illegal", rt::fault_illegal_instruction, "processor fault - illegal instruction"},
  };
  for (const auto& c : cases) {
    const ChildRun run = run_child(std::string("--fault ") + c.name);
    EXPECT_EQ(run.status, c.number) << c.name << "\n" << run.err;
    EXPECT_EQ(run.err.find("velmar: severe (" + std::to_string(c.number) + "): " + c.text + "\r\r\n" +
                           traceback_header),
              0u)
        << c.name << "\n" << run.err.substr(0, 2000);
    // The first row is the faulting routine, in this program's module (its
    // name cut at 17 characters).
    EXPECT_EQ(run.err.substr(run.err.find(traceback_header) + traceback_header.size(), 17), "windows_platform_")
        << c.name;
  }
}

// ---- The child's parts ------------------------------------------------------

volatile int* volatile nowhere = nullptr;
volatile int divisor = 0;

__attribute__((noinline)) int recurse(int depth) {
  if (divisor < 0) return 0;  // never: divisor stays 0, but the compiler cannot know
  volatile char room[512];
  room[depth % sizeof room] = static_cast<char>(depth);
  return recurse(depth + 1) + room[(depth + 1) % sizeof room];
}

void fault_access() { *nowhere = 1; }
void fault_stack() { recurse(0); }
void fault_divide() { divisor = 7 / divisor; }
void fault_illegal() { __builtin_trap(); }

[[noreturn]] void raise_console_event(DWORD type) {
  // To the routine the system calls, on a thread of its own, as the system calls it.
  static DWORD chosen;
  chosen = type;
  const HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD {
    platform::windows::take_event(chosen);
    return 0;
  }, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  ExitProcess(99);  // the handler ends the process before this
}

// The hand-over to the close event, alone or while this thread is ending the
// run already: 97 when it returns.
int close_hand_over_child(const std::string& how) {
  rt::start_run();
  if (how == "ending") rt::take_end_of_run();
  platform::windows::yield_to_close_event();
  return 97;
}

// At a console (the end-to-end tests run this with a pseudo-terminal, which
// wine makes a console): the key test on events put into the console's queue.
// Prints the cases that fail; exit status 0 when none does.
int key_table_child() {
  const HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    std::printf("no console\n");
    return 2;
  }
  const auto key = [](WORD code, DWORD state, char character, bool down = true) {
    INPUT_RECORD event{};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.bKeyDown = down;
    event.Event.KeyEvent.wRepeatCount = 1;
    event.Event.KeyEvent.wVirtualKeyCode = code;
    event.Event.KeyEvent.dwControlKeyState = state;
    event.Event.KeyEvent.uChar.AsciiChar = character;
    return event;
  };
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD size{};
  size.EventType = WINDOW_BUFFER_SIZE_EVENT;
  const DWORD shift = SHIFT_PRESSED, ctrl = LEFT_CTRL_PRESSED, alt = LEFT_ALT_PRESSED, enhanced = ENHANCED_KEY;
  const struct {
    const char* name;
    INPUT_RECORD event;
    bool counts;
  } cases[] = {
      {"a letter", key('A', 0, 'a'), true},
      {"Space", key(VK_SPACE, 0, ' '), true},
      {"Escape", key(VK_ESCAPE, 0, '\x1b'), true},
      {"the release of Enter", key(VK_RETURN, 0, '\r', false), false},
      {"Shift alone", key(VK_SHIFT, shift, 0), false},
      {"Ctrl alone", key(VK_CONTROL, ctrl, 0), false},
      {"Alt alone", key(VK_MENU, alt, 0), false},
      {"Caps Lock", key(VK_CAPITAL, 0, 0), false},
      {"Num Lock", key(VK_NUMLOCK, enhanced, 0), false},
      {"Scroll Lock", key(VK_SCROLL, 0, 0), false},
      {"a mouse event", mouse, false},
      {"a focus event", focus, false},
      {"a window size event", size, false},
      {"F5", key(VK_F5, 0, 0), true},
      {"Alt+F12", key(VK_F12, alt, 0), true},
      {"an arrow", key(VK_LEFT, enhanced, 0), true},
      {"Shift+Delete of the cursor block", key(VK_DELETE, shift | enhanced, 0), true},
      {"Alt+Page Up of the cursor block", key(VK_PRIOR, alt | enhanced, 0), true},
      {"Home of the keypad", key(VK_HOME, 0, 0), true},
      {"Ctrl+Home of the keypad", key(VK_HOME, ctrl, 0), true},
      {"Ctrl+Shift+End of the keypad", key(VK_END, ctrl | shift, 0), true},
      {"Shift+Home of the keypad", key(VK_HOME, shift, 0), false},
      {"Alt+Insert of the keypad", key(VK_INSERT, alt, 0), false},
      {"Alt+Enter of the keypad", key(VK_RETURN, alt | enhanced, 0), true},
      {"Ctrl+divide of the keypad", key(VK_DIVIDE, ctrl | enhanced, 0), true},
      {"Shift+Tab", key(VK_TAB, shift, 0), true},
      {"Ctrl+Tab", key(VK_TAB, ctrl, 0), true},
      {"Ctrl+2", key('2', ctrl, 0), true},
      {"Ctrl+3 without a character", key('3', ctrl, 0), false},
      {"Alt+A", key('A', alt, 0), true},
      {"Alt+backslash", key(VK_OEM_5, alt, 0), false},
      {"the Windows key", key(VK_LWIN, enhanced, 0), false},
  };
  int failures = 0;
  for (const auto& c : cases) {
    FlushConsoleInputBuffer(console);
    DWORD written = 0;
    WriteConsoleInputA(console, &c.event, 1, &written);
    if (platform::key_pending() != c.counts) {
      std::printf("%s: %s\n", c.name, c.counts ? "not seen" : "taken for a key press");
      ++failures;
    }
  }
  // Events that do not count, then a key press: every pending event is looked
  // at, and the wait ends at once; nothing is taken from the queue.
  FlushConsoleInputBuffer(console);
  const INPUT_RECORD queue[] = {key(VK_RETURN, 0, '\r', false), mouse, key(VK_SHIFT, shift, 0), key(VK_F5, 0, 0)};
  DWORD written = 0;
  WriteConsoleInputA(console, queue, 4, &written);
  platform::wait_for_key();
  DWORD pending = 0;
  GetNumberOfConsoleInputEvents(console, &pending);
  if (!platform::key_pending() || pending != 4) {
    std::printf("the wait took events: %lu left\n", pending);
    ++failures;
  }
  // Only events that do not count: the wait goes on until a key comes.
  FlushConsoleInputBuffer(console);
  WriteConsoleInputA(console, queue, 3, &written);
  static HANDLE input;
  input = console;
  const HANDLE typist = CreateThread(nullptr, 0, [](void*) -> DWORD {
    Sleep(500);
    INPUT_RECORD event{};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.bKeyDown = TRUE;
    event.Event.KeyEvent.wRepeatCount = 1;
    event.Event.KeyEvent.wVirtualKeyCode = 'X';
    event.Event.KeyEvent.uChar.AsciiChar = 'x';
    DWORD done = 0;
    WriteConsoleInputA(input, &event, 1, &done);
    return 0;
  }, nullptr, 0, nullptr);
  const DWORD start = GetTickCount();
  platform::wait_for_key();
  const DWORD waited = GetTickCount() - start;
  if (waited < 400) {
    std::printf("the wait ended after %lu ms, before the key\n", waited);
    ++failures;
  }
  WaitForSingleObject(typist, INFINITE);
  FlushConsoleInputBuffer(console);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}

// The text of the console's row `row`, trailing blanks dropped.
std::string console_row(HANDLE console, SHORT row) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console, &info);
  std::string cells(static_cast<std::size_t>(info.dwSize.X), ' ');
  DWORD got = 0;
  ReadConsoleOutputCharacterA(console, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row}, &got);
  cells.resize(got);
  cells.erase(cells.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return cells;
}

COORD console_cursor(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console, &info);
  return info.dwCursorPosition;
}

// A long table's status line at a console whose mode lacks VT processing,
// through the I/O layer as a table drives it: shown on the empty row below a
// typed answer's line end, without an escape byte, and blanked at the end of
// the table, the cursor never moved and the console's mode never changed;
// none on the row of a prompt that the cursor still stands on. Prints what
// went wrong.
int status_line_child() {
  const HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) {
    std::printf("no console\n");
    return 2;
  }
  // The program's standard streams are the console (this process's C
  // streams keep the files the test reads).
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  SetStdHandle(STD_INPUT_HANDLE, input);
  DWORD found_mode = 0;
  GetConsoleMode(output, &found_mode);
  const DWORD mode = found_mode & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  SetConsoleMode(output, mode);
  int failures = 0;
  const auto fail = [&](const std::string& what) {
    std::printf("%s\n", what.c_str());
    ++failures;
  };
  // A table of many rows driven for `milliseconds`, or until `watch`, which
  // looks at the console meanwhile, says it has seen enough. The line's
  // updates follow the rows, not the clock: a table that a loaded machine
  // keeps off its processors for a while runs on until its line is shown.
  const auto run_table = [](DWORD milliseconds, const auto& watch) {
    io::TableProgress progress(2'000'000'000);
    for (const DWORD start = GetTickCount(); GetTickCount() - start < milliseconds;) {
      for (int row = 0; row < 1000; ++row) progress.row_done();
      Sleep(1);
      if (watch()) break;
    }
  };
  const auto put = [&](std::string_view text) {
    DWORD done = 0;
    WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  };

  put(" Input xStart, xEnd (0=stop), xStep: 1 2000000000 1\r\n");
  const COORD below = console_cursor(output);
  // What the line's start looks at (the cursor, the width of the buffer and
  // of its window, the row), for a run that shows none.
  CONSOLE_SCREEN_BUFFER_INFO at_start{};
  GetConsoleScreenBufferInfo(output, &at_start);
  const std::string start_state = "the cursor at " + std::to_string(below.X) + "," + std::to_string(below.Y) +
                                  " of " + std::to_string(at_start.dwSize.X) + "x" +
                                  std::to_string(at_start.dwSize.Y) + " (window " +
                                  std::to_string(at_start.srWindow.Right - at_start.srWindow.Left + 1) + "x" +
                                  std::to_string(at_start.srWindow.Bottom - at_start.srWindow.Top + 1) +
                                  "), its row \"" +
                                  console_row(output, below.Y) + "\"";
  std::string shown;
  run_table(30000, [&] {
    const std::string row = console_row(output, below.Y);
    if (row.find(" rows (") != std::string::npos) shown = row;
    return !shown.empty();
  });
  if (shown.empty()) fail("no status line shown; at the table's start " + start_state);
  if (shown.find('\x1b') != std::string::npos) fail("an escape byte on the console: " + shown);
  const COORD after = console_cursor(output);
  if (after.X != below.X || after.Y != below.Y) fail("the cursor moved");
  for (SHORT row = 0; row <= below.Y; ++row) {
    const std::string text = console_row(output, row);
    if (text.find('\x1b') != std::string::npos) fail("an escape byte on the console: " + text);
    if (row == below.Y && !text.empty()) fail("the status line stayed: " + text);
    if (row == below.Y - 1 && text != " Input xStart, xEnd (0=stop), xStep: 1 2000000000 1") fail("the answer's row: " + text);
  }

  // Answers typed ahead: the prompt stands on the cursor's row.
  put(" Another Range? (Y,y / char):");
  const COORD prompt = console_cursor(output);
  run_table(1500, [] { return false; });
  if (console_row(output, prompt.Y) != " Another Range? (Y,y / char):")
    fail("the prompt's row: " + console_row(output, prompt.Y));
  put("\r\n");

  DWORD mode_after = 0;
  GetConsoleMode(output, &mode_after);
  if (mode_after != mode) fail("the console's mode changed");
  SetConsoleMode(output, found_mode);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}

// A long table's status line whose console goes away (its handle stops
// working, as when the console is freed): the next update fails, and that is
// the close event, which ends the run with its report and status 2. Returns
// 97 if the table goes on.
int status_line_gone_child() {
  rt::start_run();
  const HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return 2;
  SetStdHandle(STD_OUTPUT_HANDLE, output);
  DWORD done = 0;
  WriteFile(output, "\r\n", 2, &done, nullptr);
  const SHORT row = console_cursor(output).Y;
  io::TableProgress progress(2'000'000'000);
  bool gone = false;
  // Until the close event ends the run: the limit is only for a run that
  // goes on (see the table of status_line_child).
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
    for (int rows = 0; rows < 1000; ++rows) progress.row_done();
    Sleep(1);
    if (!gone && console_row(output, row).find(" rows (") != std::string::npos) {
      CloseHandle(output);
      gone = true;
    }
  }
  return 97;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--key-table") == 0) return key_table_child();
  if (argc == 3 && std::strcmp(argv[1], "--close-hand-over") == 0) return close_hand_over_child(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--status-line") == 0) return status_line_child();
  if (argc == 2 && std::strcmp(argv[1], "--status-line-gone") == 0) return status_line_gone_child();
  if (argc == 3 && std::strcmp(argv[1], "--console-event") == 0) {
    rt::start_run();
    raise_console_event(static_cast<DWORD>(std::atoi(argv[2])));
  }
  if (argc == 3 && std::strcmp(argv[1], "--fault") == 0) {
    rt::start_run();
    const std::string name = argv[2];
    rt::run_protected(name == "access" ? fault_access
                      : name == "stack" ? fault_stack
                      : name == "divide" ? fault_divide
                                         : fault_illegal);
    return 98;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
