// The layers of the source tree: each folder includes only headers of the
// folders below it, and nothing above the platform layer includes a header of
// the operating system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/paths.h"

namespace {

namespace fs = std::filesystem;

// What each folder may include from the project, besides itself.
const std::map<std::string, std::set<std::string>> allowed = {
    {"platform", {}},
    {"layout", {}},  // the results file's rows, for both of its sides
    {"quad", {}},
    {"decimal", {"quad"}},
    {"format", {"decimal", "quad"}},
    {"rt", {"platform", "decimal", "quad"}},
    {"io", {"format", "rt", "platform", "decimal", "quad"}},
    {"tabulation", {"io", "rt", "format", "decimal", "quad", "platform", "layout"}},
    {"plot", {"layout"}},  // the companion ulp-plot: the standard library and the layout of what it reads
};

// Headers of the operating system (and of the toolchain's unwinder and line
// lookup), which only the platform layer may include.
const std::set<std::string> system_headers = {
    "unistd.h", "fcntl.h",    "signal.h",    "pthread.h", "termios.h", "poll.h",    "dlfcn.h",
    "unwind.h", "sched.h",    "errno.h",     "string.h",  "ucontext.h", "backtrace.h", "windows.h",
    "io.h",     "process.h",  "dbghelp.h",   "pty.h",     "emscripten.h"};

// What an #include line names, with its delimiters: <name> or "name"; empty
// for any other line.
std::string included(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos) return {};
  const char close = line[at] == '<' ? '>' : line[at] == '"' ? '"' : '\0';
  const std::size_t end = close != '\0' ? line.find(close, at + 1) : std::string::npos;
  return end == std::string::npos ? std::string{} : line.substr(at, end - at + 1);
}

bool is_system_header(const std::string& name) {
  if (name.size() < 3 || name.front() != '<') return false;
  const std::string inner = name.substr(1, name.size() - 2);
  return system_headers.contains(inner) || inner.starts_with("sys/");
}

bool is_source(const fs::path& path) { return path.extension() == ".h" || path.extension() == ".cpp"; }

// Calls `check` with each line of `path` that includes a file: what it
// names, and where.
template <typename Check>
void for_each_include(const fs::path& path, const Check& check) {
  std::ifstream in(path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string name = included(line);
    if (!name.empty()) check(name, path.string() + ":" + std::to_string(number) + ": " + line);
  }
}

TEST(Layering, EachFolderIncludesOnlyTheFoldersBelowIt) {
  int files = 0;
  for (const auto& layer : allowed) {
    const std::string& folder = layer.first;
    const std::set<std::string>& below = layer.second;
    for (const auto& entry : fs::recursive_directory_iterator(test::project_path(folder))) {
      if (!is_source(entry.path())) continue;
      ++files;
      for_each_include(entry.path(), [&](const std::string& name, const std::string& where) {
        if (name.starts_with("\"") && name.find('/') != std::string::npos) {
          const std::string target = name.substr(1, name.find('/') - 1);
          EXPECT_TRUE(target == folder || below.contains(target)) << where;
        }
        if (folder != "platform") {
          EXPECT_FALSE(is_system_header(name)) << "a system header at " << where;
        }
      });
    }
  }
  EXPECT_GT(files, 40);  // the tree was found
}

// The platform contract test runs on every system as it is: only the setup
// of each system's own, in a folder of its own, includes the system's headers.
TEST(Layering, ThePlatformContractTestIncludesNoSystemHeader) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(test::project_path("tests/platform"))) {
    if (!is_source(entry.path())) continue;
    ++files;
    for_each_include(entry.path(), [](const std::string& name, const std::string& where) {
      EXPECT_FALSE(is_system_header(name)) << "a system header at " << where;
    });
  }
  EXPECT_GT(files, 0);  // the folder was found
}

}  // namespace
