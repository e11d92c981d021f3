// The layers of the source tree: each folder includes only headers of the
// folders below it, and nothing above the platform layer includes a header of
// the operating system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/paths.h"

namespace {

namespace fs = std::filesystem;

// What each folder may include from the project, besides itself.
const std::map<std::string, std::set<std::string>> allowed = {
    {"platform", {}},
    {"quad", {}},
    {"decimal", {"quad"}},
    {"format", {"decimal", "quad"}},
    {"rt", {"platform", "decimal", "quad"}},
    {"io", {"format", "rt", "platform", "decimal", "quad"}},
    {"tabulation", {"io", "rt", "format", "decimal", "quad", "platform"}},
    {"plot", {}},  // the companion ulp-plot: the standard library alone
};

// Headers of the operating system (and of the toolchain's unwinder and line
// lookup), which only the platform layer may include.
const std::regex system_header(
    R"(#\s*include\s*<(unistd|fcntl|signal|pthread|termios|poll|dlfcn|unwind|sched|errno|string|ucontext|backtrace|windows|io|process|dbghelp|sys/[a-z_]+)\.h>)");
const std::regex project_include(R"(#\s*include\s*"([a-z_]+)/[^"]+")");

TEST(Layering, EachFolderIncludesOnlyTheFoldersBelowIt) {
  int files = 0;
  for (const auto& [folder, below] : allowed) {
    for (const auto& entry : fs::recursive_directory_iterator(test::project_path(folder))) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        std::smatch match;
        if (std::regex_search(line, match, project_include)) {
          const std::string target = match[1];
          EXPECT_TRUE(target == folder || below.contains(target))
              << entry.path().string() << ":" << number << " includes " << target << "/: " << line;
        }
        if (folder != "platform") {
          EXPECT_FALSE(std::regex_search(line, system_header))
              << entry.path().string() << ":" << number << " includes a system header: " << line;
        }
      }
    }
  }
  EXPECT_GT(files, 40);  // the tree was found
}

}  // namespace
