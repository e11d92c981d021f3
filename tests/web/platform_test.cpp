// The web platform layer under Node.js (host.js's stand-in for the page):
// the results file in memory, its cap and its mend, the names, the console
// events delivered at the next write, and the frames of the stack.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/web/memory_files.h"

namespace {

// The bytes of the file the host was last handed as `path`.
std::string handed_over(const std::string& path) {
  char* bytes = reinterpret_cast<char*>(EM_ASM_INT({
    const file = Module.ulpHost.files[UTF8ToString($0)];
    return file ? allocateUTF8(Buffer.from(file).toString('latin1')) : 0;
  }, path.c_str()));
  if (bytes == nullptr) return "(not handed over)";
  std::string text = bytes;
  free(bytes);
  return text;
}

TEST(ResultsFile, WrittenCutAndHandedToThePageWhenClosed) {
  const platform::OpenResult opened = platform::open_results_file("a-4.rez");
  ASSERT_EQ(opened.failure, platform::OpenFailure::none);
  EXPECT_FALSE(opened.read_only);
  EXPECT_TRUE(platform::is_disk_file(opened.handle));
  EXPECT_FALSE(platform::is_terminal(opened.handle));
  EXPECT_EQ(platform::write_all(opened.handle, "first\r\nsecond\r\n").error, 0);

  // A second writer reads only, and may not write.
  const platform::OpenResult second = platform::open_results_file("./a-4.rez");
  ASSERT_EQ(second.failure, platform::OpenFailure::none);
  EXPECT_TRUE(second.read_only);
  EXPECT_NE(platform::write_all(second.handle, "x").error, 0);
  char buffer[32];
  EXPECT_EQ(platform::read(second.handle, buffer, sizeof buffer).count, 15u);
  EXPECT_EQ(platform::close(second.handle), 0);

  EXPECT_EQ(platform::cut_back(opened.handle, 8), 0);
  EXPECT_EQ(platform::write_all(opened.handle, "third\r\n").error, 0);
  EXPECT_EQ(platform::close(opened.handle), 0);
  EXPECT_EQ(handed_over("/a-4.rez"), "first\r\nthird\r\n");

  // Opened again, it keeps its bytes until cut after the first record.
  const platform::OpenResult again = platform::open_results_file("a-4.rez");
  EXPECT_EQ(platform::write_all(again.handle, "FIRST\r\n").error, 0);
  EXPECT_EQ(platform::cut_here(again.handle), 0);
  EXPECT_EQ(platform::close(again.handle), 0);
  EXPECT_EQ(handed_over("/a-4.rez"), "FIRST\r\n");
}

TEST(ResultsFile, AWritePastTheCapFailsAsOnAFullDisk) {
  // Room for 20 bytes beyond what the other files hold.
  platform::web::set_file_space(platform::web::file_space_used() + 20);
  const platform::OpenResult opened = platform::open_results_file("full-8.rez");
  EXPECT_EQ(platform::write_all(opened.handle, "0123456789\r\n").error, 0);
  const platform::WriteResult past = platform::write_all(opened.handle, "0123456789\r\n");
  EXPECT_EQ(past.error, ENOSPC);
  EXPECT_EQ(past.written, 8u);
  EXPECT_EQ(platform::describe_error(past.error), "No space left on device\r\n");
  // The record that did not fit is taken back whole; the space is free again.
  EXPECT_EQ(platform::cut_back(opened.handle, past.written), 0);
  EXPECT_EQ(platform::write_all(opened.handle, "abcdefgh").error, 0);
  EXPECT_EQ(platform::close(opened.handle), 0);
  EXPECT_EQ(handed_over("/full-8.rez"), "0123456789\r\nabcdefgh");
  platform::web::set_file_space(0);
}

TEST(ResultsFile, OpenFailures) {
  const std::string long_name(300, 'n');
  struct Case {
    const char* name;
    platform::OpenFailure failure;
  };
  const Case cases[] = {
      {"no/such/directory-4.rez", platform::OpenFailure::not_found},
      {"/", platform::OpenFailure::access_denied},
      {"", platform::OpenFailure::access_denied},
      {long_name.c_str(), platform::OpenFailure::bad_name},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::open_results_file(c.name).failure, c.failure) << c.name;
  EXPECT_EQ(platform::open_results_file(std::string("a\0b", 3)).failure, platform::OpenFailure::bad_name);
}

// A host that keeps the blocks the writing has left behind (the page's
// worker keeps them as Blobs; here, copies): the file reads, is cut, is
// written again and is handed over as if all of it had stayed in the
// module's memory.
TEST(ResultsFile, BlocksKeptByTheHostReadAndHandOverAsTheFile) {
  emscripten_run_script(R"js(
    const host = Module.ulpHost;
    host.kept = new Map();
    const key = (file, block) => file + ':' + block;
    host.keepBlock = (file, block, bytes) => host.kept.set(key(file, block), Uint8Array.from(bytes));
    host.readKeptBlock = (file, block, offset, count) => host.kept.get(key(file, block)).subarray(offset, offset + count);
    host.giveBlockBack = (file, block) => {
      const bytes = host.kept.get(key(file, block));
      host.kept.delete(key(file, block));
      return bytes;
    };
    host.forgetBlocks = (file, from) => {
      for (const [k] of host.kept) if (k.startsWith(file + ':') && Number(k.split(':')[1]) >= from) host.kept.delete(k);
    };
    host.fileKeptPart = (file, block, size) => host.filePart(host.kept.get(key(file, block)).subarray(0, size));
  )js");
  const auto kept = [] { return emscripten_run_script_int("Module.ulpHost.kept.size"); };
  const platform::OpenResult opened = platform::open_results_file("kept-8.rez");
  std::string expected;
  for (int record = 0; expected.size() < 5 * 1048576 + 300; ++record) {
    const std::string text = "record " + std::to_string(record) + std::string(record % 97, '.') + "\r\n";
    ASSERT_EQ(platform::write_all(opened.handle, text).error, 0);
    expected += text;
  }
  EXPECT_EQ(kept(), 4);  // blocks 0 to 3; 4, and 5 being written, stay
  // Read where they are kept, by a second opener.
  const platform::OpenResult reader = platform::open_results_file("kept-8.rez");
  std::string read(expected.size(), '\0');
  std::size_t got = 0;
  while (got < read.size()) got += platform::read(reader.handle, read.data() + got, read.size() - got).count;
  EXPECT_TRUE(read == expected);
  platform::close(reader.handle);
  // Cut back into a kept block, and written on.
  const std::size_t cut = expected.size() - (2 * 1048576 + 1000);
  ASSERT_EQ(platform::cut_back(opened.handle, expected.size() - cut), 0);
  expected.resize(cut);
  EXPECT_EQ(kept(), 2);
  ASSERT_EQ(platform::write_all(opened.handle, "after the cut\r\n").error, 0);
  expected += "after the cut\r\n";
  EXPECT_EQ(platform::close(opened.handle), 0);
  EXPECT_TRUE(handed_over("/kept-8.rez") == expected);
  emscripten_run_script(R"js(
    for (const name of ['kept', 'keepBlock', 'readKeptBlock', 'giveBlockBack', 'forgetBlocks', 'fileKeptPart'])
      delete Module.ulpHost[name];
  )js");
}

TEST(Names, ResolvedInTheOneDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"t-4.rez", "/t-4.rez"}, {"./t-4.rez", "/t-4.rez"}, {"//t-4.rez", "/t-4.rez"},
      {"../t-4.rez", "/t-4.rez"}, {"a/../t-4.rez", "/t-4.rez"}, {".", "/"}, {"", "/"}};
  for (const auto& [name, path] : cases) EXPECT_EQ(platform::absolute_name(name), path) << name;
}

int events_seen = -1;

// The host raises events by name; the module gives each name of its table
// its number, at the next write, and refuses any other name (a bare number
// too), telling the host.
TEST(ConsoleEvents, RaisedByNameAndDeliveredAtTheNextWrite) {
  platform::start_console_events([](platform::ConsoleEvent event) {
    events_seen = static_cast<int>(event);
    return true;
  });
  EXPECT_FALSE(platform::event_has_own_handler(platform::ConsoleEvent::interrupt));
  const std::pair<const char*, int> cases[] = {
      {"'interrupt'", 0}, {"'break_key'", 1}, {"'close'", 2},
      {"'shut_down'", -1}, {"'Interrupt'", -1}, {"0", -1}, {"''", -1}};
  for (const auto& [raised, number] : cases) {
    SCOPED_TRACE(raised);
    events_seen = -1;
    const int refused_before = EM_ASM_INT({ return Module.ulpHost.refused.length; });
    emscripten_run_script((std::string("Module.ulpHost.raise(") + raised + ")").c_str());
    EXPECT_EQ(events_seen, -1);
    platform::write_all(platform::standard_output(), "");
    EXPECT_EQ(events_seen, number);
    EXPECT_EQ(EM_ASM_INT({ return Module.ulpHost.refused.length; }), refused_before + (number < 0 ? 1 : 0));
  }
}

// A table whose first rows show that it will not fit under the cap is told
// to the host as it begins; one that fits is not.
TEST(TableRoom, ATableThatWillNotFitIsToldAtOnce) {
  const platform::OpenResult opened = platform::open_results_file("room-4.rez");
  platform::web::set_file_space(platform::web::file_space_used() + 100000);
  const std::string row(70, 'r');
  for (const int rows : {1000, 2000}) {
    SCOPED_TRACE(rows);
    platform::note_table_rows(0, rows);
    for (int i = 0; i < 100; ++i) platform::write_all(opened.handle, row);
    platform::note_table_rows(100, rows);
    const bool told = EM_ASM_INT({
      const table = Module.ulpHost.tables[Module.ulpHost.tables.length - 1];
      return table.rows === $0 && table.bytes !== undefined;
    }, rows);
    EXPECT_EQ(told, rows == 2000);
  }
  platform::close(opened.handle);
  platform::web::set_file_space(0);
}

TEST(Frames, TheWalkReachesTheOutermostFrameOfTheModule) {
  struct Walk {
    int frames = 0;
    std::string module;
  } walk;
  const bool complete = platform::walk_frames(
      [](const platform::Frame& frame, void* data) {
        auto& walk = *static_cast<Walk*>(data);
        ++walk.frames;
        walk.module = frame.module;
        return frame.pc != 0;
      },
      &walk);
  EXPECT_TRUE(complete);
  EXPECT_GT(walk.frames, 3);
  EXPECT_EQ(walk.module, "web_platform_test.wasm");
}

TEST(KeyWait, NoConsoleNoKeyAndNoWait) {
  EXPECT_FALSE(platform::key_pending());
  platform::wait_for_key();  // returns at once
}

}  // namespace
