#include "support/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace test {

namespace {

std::filesystem::path own_executable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::string from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

const char* program() {
  static const std::string path = [] {
    std::string found = from_environment("ULP_PROGRAM");
    // A test program lies in <build>/tests/, the program in <build>/.
    if (found.empty()) found = (own_executable().parent_path().parent_path() / "ulp").string();
    return found;
  }();
  return path.c_str();
}

const char* plot_program() {
  static const std::string path = [] {
    std::string found = from_environment("ULP_PLOT_PROGRAM");
    if (found.empty()) found = (own_executable().parent_path().parent_path() / "plot" / "ulp-plot").string();
    return found;
  }();
  return path.c_str();
}

std::string project_path(const std::string& relative) {
  static const std::filesystem::path root = [] {
    const std::string found = from_environment("ULP_SOURCE_DIR");
    if (!found.empty()) return std::filesystem::path(found);
    // <root>/build/tests/<test>: the first folder upwards that holds the tests' sources.
    for (auto dir = own_executable().parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "tests" / "support" / "paths.h")) return dir;
    }
    return std::filesystem::current_path();
  }();
  return (root / relative).string();
}

std::string project_file(const std::string& relative) {
  std::ifstream in(project_path(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string build_path(const std::string& relative) {
  return (own_executable().parent_path() / relative).string();
}

}  // namespace test
