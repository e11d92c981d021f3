/*
 * Works out, once per process, where the tests find the built programs and the project's files. A
 * non-empty environment variable wins; otherwise the path is derived from where the running test
 * executable lies. Each result is kept in a function-local static, so a later change to the
 * environment is not seen.
 */
#include "support/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/files.h"

namespace test {

namespace {

// On Linux the path is read from the /proc/self/exe link; a failed read gives an empty path, and
// the parent paths of an empty path are empty too.
std::filesystem::path own_executable() {
#ifdef _WIN32
  char path[32768];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(std::string(path, length));
#else
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

// An unset variable and an empty one both give "", so callers treat both as absent.
std::string from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

#ifdef _WIN32
constexpr const char* program_suffix = ".exe";
#else
constexpr const char* program_suffix = "";
#endif

}  // namespace

const char* program() {
  static const std::string path = [] {
    std::string found = from_environment("ULP_PROGRAM");
    // A test program lies in <build>/tests/, the program in <build>/.
    if (found.empty()) found = (own_executable().parent_path().parent_path() / (std::string("ulp") + program_suffix)).string();
    return found;
  }();
  return path.c_str();
}

const char* plot_program() {
  static const std::string path = [] {
    std::string found = from_environment("ULP_PLOT_PROGRAM");
    if (found.empty()) found = (own_executable().parent_path().parent_path() / "plot" / (std::string("ulp-plot") + program_suffix)).string();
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

std::string project_file(const std::string& relative) { return read_file(project_path(relative)); }

// Unlike project_path, this looks up the executable on every call and resolves beside the test
// program itself, not two levels up.
std::string build_path(const std::string& relative) {
  return (own_executable().parent_path() / relative).string();
}

}  // namespace test
