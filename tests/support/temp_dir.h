// A fresh empty directory of the caller's own under the system's temporary
// directory, removed with everything in it when the object goes. Header only
// and portable: the tests of every system, the Windows end-to-end driver and
// the benchmarks share it.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "support/files.h"

namespace test {

// Makes the directory: its name starts with `prefix`, and only its owner may
// enter it.
inline std::filesystem::path make_temp_directory(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device random;
  fs::path path;
  do {
    path = fs::temp_directory_path() / (prefix + std::to_string(random()));
  } while (!fs::create_directory(path));
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  return path;
}

// Removes `path` and everything in it, as far as it can.
inline void remove_temp_directory(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "ulp-test-") : path_(make_temp_directory(prefix)) {}
  ~TempDir() { remove_temp_directory(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The bytes of the file `name` in it; empty when it cannot be read.
  std::string read(const std::string& name) const { return read_file(path_ / name); }

 private:
  std::filesystem::path path_;
};

}  // namespace test
