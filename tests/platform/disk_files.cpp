// The contract test's files where the system's files are on a disk (POSIX,
// Windows): a temporary directory of each test's own, and the read-only mark.
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "system_setup.h"

namespace test {

namespace fs = std::filesystem;

FilePlace::FilePlace() : path_(make_temp_directory("ulp-contract-").string()) {}

FilePlace::~FilePlace() { remove_temp_directory(path_); }

std::string FilePlace::name(std::string_view file) const { return (fs::path(path_) / file).string(); }

std::string FilePlace::directory(std::string_view name) const {
  const fs::path path = fs::path(path_) / name;
  fs::create_directory(path);
  return path.string();
}

std::string current_directory() { return fs::current_path().string(); }

// A user who may write any file (root) is not held back by the mark: then it
// is taken off again, and the answer is false.
bool set_read_only(const std::string& name, bool read_only) {
  constexpr fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (!read_only) {
    fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
    return true;
  }
  fs::permissions(name, write, fs::perm_options::remove);
  if (std::ofstream(name, std::ios::binary | std::ios::app)) {
    fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
    return false;
  }
  return true;
}

}  // namespace test
