// Runs the built program as a user would: in a directory of its own, with
// standard input from a file or a pipe, and collects its two output streams
// and its exit status.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/paths.h"

namespace test {

enum class InputKind { file, pipe };

struct Run {
  std::string out;   // bytes written to standard output
  std::string err;   // bytes written to standard error
  int exit_status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;        // the signal that ended it, 0 when it exited
};

struct RunOptions {
  std::filesystem::path directory{};        // working directory of the program (must exist)
  InputKind input_kind = InputKind::file;
  std::vector<std::string> arguments{};     // after the program name
  std::function<void()> in_child{};         // runs in the child just before exec (rlimits, uid, ...)
};

// Runs `program` (default: the built ulp) with `input` on its standard input.
Run run_program(const std::string& input, const RunOptions& options,
                const std::string& program = test::program());

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string read(const std::string& name) const;  // whole file, bytes
 private:
  std::filesystem::path path_;
};

}  // namespace test
