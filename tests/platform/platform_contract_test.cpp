// What the platform layer guarantees on every system, checked the same way on
// each: the results file (created or kept, shared for reading only while it
// is open, the read-only fallback, the cuts), the streams (files, pipes,
// terminals), the key wait and the status line without a console, and the
// console events, received typed on a thread of their own (or, on a system
// of one thread, at the next write). The files are prepared and read back
// through the platform interface itself. What only a system can set up (a
// place for the files, a pipe, a terminal, its own events) comes from
// system_setup.h, which also says what a system cannot do: those cases skip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "system_setup.h"

namespace {

namespace fs = std::filesystem;
using platform::ConsoleEvent;
using platform::OpenFailure;

// ---- The console events, taken from the start as the program takes them ----

struct Received {
  std::atomic<int> count{0};
  std::atomic<int> last{-1};
  std::atomic<bool> on_a_thread_of_its_own{true};
};
Received received;
std::thread::id test_thread;

bool record(ConsoleEvent event) {
  if (std::this_thread::get_id() == test_thread) received.on_a_thread_of_its_own.store(false);
  received.last.store(static_cast<int>(event));
  received.count.fetch_add(1);
  return true;  // taken: the test goes on
}

class ConsoleEventsFromTheStart : public testing::Environment {
 public:
  void SetUp() override {
    test_thread = std::this_thread::get_id();
    platform::start_console_events(record);
  }
};
[[maybe_unused]] testing::Environment* const console_events =
    testing::AddGlobalTestEnvironment(new ConsoleEventsFromTheStart);

// Whether the handler has run `count` times in all, waiting a generous while
// for it (the machine may be loaded). Where events come at the next write,
// the wait writes (nothing) to standard output.
bool handler_has_run(int count) {
  const bool at_next_write = test::event_delivery() == test::EventDelivery::next_write;
  for (int waited = 0; waited < 3000 && received.count.load() < count; ++waited) {
    if (at_next_write)
      platform::write_all(platform::standard_output(), "");
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return received.count.load() >= count;
}

// Whether the handler has run only on a thread of its own, where the system
// gives it one.
bool handled_on_a_thread_of_its_own() {
  return test::event_delivery() != test::EventDelivery::own_thread || received.on_a_thread_of_its_own.load();
}

// ---- Files ---------------------------------------------------------------

// The whole of a file, read through a handle of its own (for reading only
// while another writer has it open).
std::string read_whole(const std::string& name) {
  const platform::OpenResult file = platform::open_results_file(name);
  if (file.failure != OpenFailure::none) return "(not opened: error " + std::to_string(file.error) + ")";
  std::string bytes;
  char block[64];
  for (platform::ReadResult result; (result = platform::read(file.handle, block, sizeof block)).count > 0;)
    bytes.append(block, result.count);
  platform::close(file.handle);
  return bytes;
}

// A file that holds `bytes` and nothing else, left closed.
void write_whole(const std::string& name, std::string_view bytes) {
  const platform::OpenResult file = platform::open_results_file(name);
  ASSERT_EQ(file.failure, OpenFailure::none) << name << " error " << file.error;
  ASSERT_FALSE(file.read_only) << name;
  EXPECT_EQ(platform::write_all(file.handle, bytes).error, 0) << name;
  EXPECT_EQ(platform::cut_here(file.handle), 0) << name;
  EXPECT_EQ(platform::close(file.handle), 0) << name;
}

std::string read_some(platform::Handle handle) {
  char block[64];
  const platform::ReadResult result = platform::read(handle, block, sizeof block);
  return std::string(block, result.count);
}

// ---- The results file ------------------------------------------------------

TEST(ResultsFile, CreatedWhenMissingAndSharedForReadingOnlyWhileOpen) {
  const test::FilePlace dir;
  const std::string name = dir.name("t-4.rez");
  const platform::OpenResult first = platform::open_results_file(name);
  ASSERT_EQ(first.failure, OpenFailure::none) << first.error;
  EXPECT_FALSE(first.read_only);
  EXPECT_TRUE(platform::is_disk_file(first.handle));
  EXPECT_FALSE(platform::is_terminal(first.handle));
  EXPECT_EQ(platform::write_all(first.handle, "first\r\n").error, 0);

  // A second writer falls back to reading, and lets the first one write.
  const platform::OpenResult second = platform::open_results_file(name);
  ASSERT_EQ(second.failure, OpenFailure::none) << second.error;
  EXPECT_TRUE(second.read_only);
  EXPECT_NE(platform::write_all(second.handle, "second\r\n").error, 0);
  EXPECT_EQ(platform::write_all(first.handle, "more\r\n").written, 6u);
  EXPECT_EQ(read_some(second.handle), "first\r\nmore\r\n");
  EXPECT_EQ(platform::close(second.handle), 0);
  EXPECT_EQ(platform::close(first.handle), 0);

  // Closed: the next writer has it for writing again.
  const platform::OpenResult again = platform::open_results_file(name);
  ASSERT_EQ(again.failure, OpenFailure::none) << again.error;
  EXPECT_FALSE(again.read_only);
  EXPECT_EQ(platform::close(again.handle), 0);
  EXPECT_EQ(read_whole(name), "first\r\nmore\r\n");
}

// The program's replacement of an earlier file: its content stays until the
// first record is written over it and the rest is cut away.
TEST(ResultsFile, AnEarlierFileIsKeptUntilCutAfterTheFirstRecord) {
  const test::FilePlace dir;
  const std::string name = dir.name("t-8.rez");
  ASSERT_NO_FATAL_FAILURE(write_whole(name, "an earlier, longer first record\r\nand another\r\n"));
  const platform::OpenResult file = platform::open_results_file(name);
  ASSERT_EQ(file.failure, OpenFailure::none) << file.error;
  EXPECT_FALSE(file.read_only);
  EXPECT_EQ(read_whole(name), "an earlier, longer first record\r\nand another\r\n");
  EXPECT_EQ(platform::write_all(file.handle, "first\r\n").error, 0);
  EXPECT_EQ(platform::cut_here(file.handle), 0);
  EXPECT_EQ(read_whole(name), "first\r\n");
  EXPECT_EQ(platform::write_all(file.handle, "second\r\n").error, 0);
  EXPECT_EQ(platform::close(file.handle), 0);
  EXPECT_EQ(read_whole(name), "first\r\nsecond\r\n");
}

// The mend after a record that reached the file only in part: the part is cut
// away, and the next record goes where it began.
TEST(ResultsFile, CutBackTakesAwayThePartOfARecord) {
  const test::FilePlace dir;
  const std::string name = dir.name("t-16.rez");
  const platform::OpenResult file = platform::open_results_file(name);
  ASSERT_EQ(file.failure, OpenFailure::none) << file.error;
  EXPECT_EQ(platform::write_all(file.handle, "whole\r\nhalf of a rec").error, 0);
  EXPECT_EQ(platform::cut_back(file.handle, 13), 0);
  EXPECT_EQ(read_whole(name), "whole\r\n");
  EXPECT_EQ(platform::write_all(file.handle, "next\r\n").error, 0);
  EXPECT_EQ(platform::close(file.handle), 0);
  EXPECT_EQ(read_whole(name), "whole\r\nnext\r\n");
}

// The end of the run's cut: a file longer than the size asked is cut to it,
// a shorter one is left as it is.
TEST(ResultsFile, CutForGoodEndsTheFileAtTheSizeAsked) {
  const test::FilePlace dir;
  const struct {
    const char* name;
    std::uint64_t size;
    std::string after;
  } cases[] = {{"t-4.rez", 7, "whole\r\n"}, {"t-8.rez", 100, "whole\r\nhalf of a rec"}};
  for (const auto& c : cases) {
    const std::string name = dir.name(c.name);
    const platform::OpenResult file = platform::open_results_file(name);
    ASSERT_EQ(file.failure, OpenFailure::none) << file.error;
    EXPECT_EQ(platform::write_all(file.handle, "whole\r\nhalf of a rec").error, 0);
    EXPECT_EQ(platform::cut_for_good(file.handle, c.size), 0) << c.name;
    EXPECT_EQ(platform::close(file.handle), 0);
    EXPECT_EQ(read_whole(name), c.after) << c.name;
  }
}

TEST(ResultsFile, AFileThatMayNotBeWrittenIsOpenedForReadingOnly) {
  const test::FilePlace dir;
  const std::string name = dir.name("t-4.rez");
  ASSERT_NO_FATAL_FAILURE(write_whole(name, "kept\r\n"));
  if (!test::set_read_only(name, true))
    GTEST_SKIP() << "no file on this system may be made read-only for this user";
  const platform::OpenResult file = platform::open_results_file(name);
  test::set_read_only(name, false);
  ASSERT_EQ(file.failure, OpenFailure::none) << file.error;
  EXPECT_TRUE(file.read_only);
  EXPECT_NE(platform::write_all(file.handle, "over\r\n").error, 0);
  EXPECT_EQ(read_some(file.handle), "kept\r\n");
  EXPECT_EQ(platform::close(file.handle), 0);
  EXPECT_EQ(read_whole(name), "kept\r\n");
}

TEST(ResultsFile, FailuresByTheirCondition) {
  const test::FilePlace dir;
  const struct {
    std::string name;
    OpenFailure failure;
  } cases[] = {
      {(fs::path(dir.name("missing")) / "t-4.rez").string(), OpenFailure::not_found},
      {dir.directory("d-4.rez"), OpenFailure::access_denied},
      {std::string("t\0-4.rez", 8), OpenFailure::bad_name},
  };
  for (const auto& c : cases) {
    const platform::OpenResult result = platform::open_results_file(c.name);
    EXPECT_EQ(result.failure, c.failure) << c.name << " error " << result.error;
    EXPECT_EQ(result.handle, platform::no_handle) << c.name;
    EXPECT_FALSE(result.read_only) << c.name;
  }
}

TEST(ResultsFile, AbsoluteNameFromTheCurrentDirectory) {
  const std::string expected = (fs::path(test::current_directory()) / "t-4.rez").string();
  const std::string here = std::string(".") + static_cast<char>(fs::path::preferred_separator);
  EXPECT_EQ(platform::absolute_name("t-4.rez"), expected);
  EXPECT_EQ(platform::absolute_name(here + "t-4.rez"), expected);
}

// ---- The streams -----------------------------------------------------------

// Bytes unchanged both ways: no carriage return added or taken, Ctrl-Z is data.
TEST(Streams, APipeIsReadAByteAtATimeToItsEnd) {
  const auto pipe = test::open_pipe();
  if (!pipe) GTEST_SKIP() << "no pipes on this system";
  for (const platform::Handle end : {pipe->read_end, pipe->write_end}) {
    EXPECT_EQ(platform::input_kind(end), platform::InputKind::other);
    EXPECT_FALSE(platform::is_terminal(end));
    EXPECT_FALSE(platform::is_disk_file(end));
  }
  EXPECT_EQ(platform::write_all(pipe->write_end, "a\n\x1a\r\n").written, 5u);
  EXPECT_EQ(platform::close(pipe->write_end), 0);
  std::string got;
  for (;;) {
    char byte = 0;
    const platform::ReadResult result = platform::read(pipe->read_end, &byte, 1);
    if (result.count == 0) {
      // The writer has gone: the end of the stream, as a failure or not.
      EXPECT_TRUE(result.error == 0 || result.end_of_stream) << result.error;
      break;
    }
    got += byte;
  }
  EXPECT_EQ(got, "a\n\x1a\r\n");
  EXPECT_EQ(platform::close(pipe->read_end), 0);
}

// A failure like any other, not the end of the process.
TEST(Streams, AWriteToAPipeWhoseReaderHasGoneFails) {
  const auto pipe = test::open_pipe();
  if (!pipe) GTEST_SKIP() << "no pipes on this system";
  EXPECT_EQ(platform::close(pipe->read_end), 0);
  const platform::WriteResult result = platform::write_all(pipe->write_end, "lost\r\n");
  EXPECT_EQ(result.written, 0u);
  EXPECT_NE(result.error, 0);
  const std::string text = platform::describe_error(result.error);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << text;
  platform::close(pipe->write_end);
}

TEST(Streams, AFileIsReadInBlocksAndGivesBackWhatLiesBeyondTheLine) {
  const test::FilePlace dir;
  const platform::OpenResult file = platform::open_results_file(dir.name("input.txt"));
  ASSERT_EQ(file.failure, OpenFailure::none) << file.error;
  EXPECT_EQ(platform::input_kind(file.handle), platform::InputKind::disk_file);
  EXPECT_EQ(platform::write_all(file.handle, "one\r\ntwo\r\n").written, 10u);
  ASSERT_TRUE(platform::seek_back(file.handle, 10));
  EXPECT_EQ(read_some(file.handle), "one\r\ntwo\r\n");
  EXPECT_TRUE(platform::seek_back(file.handle, 5));
  EXPECT_EQ(read_some(file.handle), "two\r\n");
  char byte = 0;
  const platform::ReadResult end = platform::read(file.handle, &byte, 1);
  EXPECT_EQ(end.count, 0u);
  EXPECT_EQ(end.error, 0);
  EXPECT_EQ(platform::close(file.handle), 0);
}

// The system's own text, for codes it knows and for one it does not.
TEST(Streams, TheTextOfAnErrorEndsWithItsOwnLineEnd) {
  const test::FilePlace dir;
  const platform::OpenResult missing = platform::open_results_file((fs::path(dir.name("missing")) / "t-4.rez").string());
  ASSERT_NE(missing.error, 0);
  for (const platform::ErrorCode code : {missing.error, platform::ErrorCode{0x7654321}}) {
    const std::string text = platform::describe_error(code);
    ASSERT_GE(text.size(), 3u) << code;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
    EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << code;
  }
}

// ---- A terminal ------------------------------------------------------------

// A terminal in line mode delivers at most one line to a read, whatever room
// the read gives it.
TEST(Terminal, IsReadALineAtATime) {
  const auto terminal = test::open_terminal();
  if (!terminal) GTEST_SKIP() << "no terminal of the test's own on this system";
  EXPECT_TRUE(platform::is_terminal(terminal->terminal));
  EXPECT_FALSE(platform::is_disk_file(terminal->terminal));
  EXPECT_EQ(platform::input_kind(terminal->terminal), platform::InputKind::terminal);
  EXPECT_EQ(platform::write_all(terminal->terminal, "shown\r\n").written, 7u);
  EXPECT_EQ(platform::write_all(terminal->other_side, "one\ntwo\n").written, 8u);
  EXPECT_EQ(read_some(terminal->terminal), "one\n");
  EXPECT_EQ(read_some(terminal->terminal), "two\n");
  platform::close(terminal->terminal);
  platform::close(terminal->other_side);
}

// A terminal that goes away is the close event, whichever meets it first: a
// write, or a read. Here the handler takes the event and lets the run go on,
// so the write and the read then fail as they would have.
TEST(Terminal, OneThatGoesAwayIsTheCloseEvent) {
  const auto terminal = test::open_terminal();
  if (!terminal) GTEST_SKIP() << "no terminal of the test's own on this system";
  ASSERT_EQ(platform::close(terminal->other_side), 0);

  const int before_write = received.count.load();
  EXPECT_NE(platform::write_all(terminal->terminal, "lost\r\n").error, 0);
  ASSERT_TRUE(handler_has_run(before_write + 1));
  EXPECT_EQ(received.last.load(), static_cast<int>(ConsoleEvent::close));

  const int before_read = received.count.load();
  EXPECT_EQ(read_some(terminal->terminal), "");
  ASSERT_TRUE(handler_has_run(before_read + 1));
  EXPECT_EQ(received.last.load(), static_cast<int>(ConsoleEvent::close));
  EXPECT_TRUE(handled_on_a_thread_of_its_own());
  platform::close(terminal->terminal);
}

// ---- Without a console -----------------------------------------------------

// Run by ctest, the test has no console: no key is pending, and the wait ends
// at once.
TEST(KeyWait, WithoutAConsoleNoKeyIsPendingAndTheWaitEnds) {
  if (test::has_console()) GTEST_SKIP() << "this run has a console";
  EXPECT_FALSE(platform::key_pending());
  platform::wait_for_key();
  platform::restore_terminal();
}

// Standard output in a file: no line is begun, and nothing reaches the file.
TEST(StatusLine, NeverOnStandardOutputThatIsNotAConsole) {
  const test::FilePlace dir;
  const std::string name = dir.name("out.txt");
  const platform::OpenResult file = platform::open_results_file(name);
  ASSERT_EQ(file.failure, OpenFailure::none) << file.error;
  const std::string_view choices[] = {"2000000 rows (50%)", "50% done"};
  const std::optional<platform::Handle> saved = test::replace_standard_output(file.handle);
  if (!saved) {
    platform::close(file.handle);
    GTEST_SKIP() << "standard output cannot be replaced on this system";
  }
  const bool begun = platform::begin_status_line();
  platform::show_status_line(choices);
  platform::end_status_line();
  test::restore_standard_output(*saved);
  EXPECT_FALSE(begun);
  EXPECT_EQ(platform::close(file.handle), 0);
  EXPECT_EQ(read_whole(name), "");
}

// ---- The console events ----------------------------------------------------

// Each event as the system sends it: the handler receives it by its type, on
// a thread of its own where the system has one; the events a system leaves to
// itself never reach it.
TEST(ConsoleEvents, EachReachesTheHandlerTyped) {
  for (const test::SystemEvent& event : test::system_events()) {
    SCOPED_TRACE(event.name);
    const int before = received.count.load();
    event.send();
    if (event.received) {
      ASSERT_TRUE(handler_has_run(before + 1));
      EXPECT_EQ(received.last.load(), static_cast<int>(*event.received));
    } else {
      if (test::event_delivery() == test::EventDelivery::next_write)
        platform::write_all(platform::standard_output(), "");
      EXPECT_EQ(received.count.load(), before);
    }
  }
  EXPECT_TRUE(handled_on_a_thread_of_its_own());
}

extern "C" void own_interrupt_handler(int) {}

// Only a handler of the program's own on the interrupt key's signal counts:
// neither the default nor "ignore"; and no other event has one.
TEST(ConsoleEvents, AnOwnHandlerOfTheInterruptSignalIsSeen) {
  if (!test::interrupt_is_a_signal()) {
    EXPECT_FALSE(platform::event_has_own_handler(ConsoleEvent::interrupt));
    GTEST_SKIP() << "the interrupt key is no signal on this system";
  }
  const auto found = std::signal(SIGINT, own_interrupt_handler);
  ASSERT_NE(found, SIG_ERR);
  EXPECT_TRUE(platform::event_has_own_handler(ConsoleEvent::interrupt));
  std::signal(SIGINT, SIG_IGN);
  EXPECT_FALSE(platform::event_has_own_handler(ConsoleEvent::interrupt));
  std::signal(SIGINT, SIG_DFL);
  EXPECT_FALSE(platform::event_has_own_handler(ConsoleEvent::interrupt));
  std::signal(SIGINT, found);
  EXPECT_FALSE(platform::event_has_own_handler(ConsoleEvent::close));
  EXPECT_FALSE(platform::event_has_own_handler(ConsoleEvent::shut_down));
}

}  // namespace
