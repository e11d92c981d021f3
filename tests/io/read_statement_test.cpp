// The READ statements of the console dialog on the console input unit, in a
// process of their own: the diagnostic and exit status of each failure, and
// what the run leaves of its standard input for whoever reads it next.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "format/format_program.h"
#include "io/statements.h"
#include "quad/binary128.h"
#include "support/child_process.h"

namespace {

enum class Stream { pipe, file };

// `text` as a regular file at offset 0, or waiting in a pipe whose writer has
// closed (the texts here fit in the pipe's buffer).
int stream_with(Stream kind, const std::string& text) {
  int fd = -1;
  if (kind == Stream::file) {
    fd = memfd_create("stdin", 0);
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    lseek(fd, 0, SEEK_SET);
  } else {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    close(ends[1]);
    fd = ends[0];
  }
  return fd;
}

void take_stdin(Stream kind, const std::string& text) {
  const int fd = stream_with(kind, text);
  if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(125);
  close(fd);
}

// The four reads of the console dialog.
void read_kind() {
  std::int32_t kind = 0;
  io::read_list(io::console_input_unit, {&kind});
}
void read_name() {
  static const auto a = format::FormatProgram::parse("(a)");
  char name[260];
  io::read_formatted(io::console_input_unit, a, name);
}
template <class Real>
void read_range() {
  Real range[3] = {};
  io::read_list(io::console_input_unit, {&range[0], &range[1], &range[2]});
}
void read_answer() {
  static const auto a1 = format::FormatProgram::parse("(a1)");
  char answer[1];
  io::read_formatted(io::console_input_unit, a1, answer);
}

constexpr const char* end_of_input = "^velmar: severe \\(24\\): end-of-file during read, unit -4, file CONIN\\$";

TEST(ReadStatementDeathTest, EndOfInputAtEveryReadIs24) {
  const std::function<void()> reads[] = {read_kind, read_name, read_range<float>, read_range<double>,
                                         read_range<quad::Binary128>, read_answer};
  for (Stream kind : {Stream::pipe, Stream::file}) {
    for (const auto& read : reads) {
      EXPECT_EXIT((take_stdin(kind, ""), read()), testing::ExitedWithCode(24), end_of_input);
    }
  }
  // Also when the input ends in the middle of a list.
  EXPECT_EXIT((take_stdin(Stream::file, "1 2\n\n"), read_range<double>()), testing::ExitedWithCode(24),
              end_of_input);
}

TEST(ReadStatementDeathTest, BadInputEndsTheRunWithItsMessage) {
  // The scanner's and the conversion's failures carry no platform line.
  EXPECT_EXIT((take_stdin(Stream::pipe, "8abc\n"), read_kind()), testing::ExitedWithCode(59),
              "^velmar: severe \\(59\\): list-directed I/O syntax error, unit -4, file CONIN\\$");
  EXPECT_EXIT((take_stdin(Stream::pipe, "1 2 1e39\n"), read_range<float>()), testing::ExitedWithCode(64),
              "^velmar: severe \\(64\\): input conversion error, unit -4, file CONIN\\$");
  // A refused read shows the platform's text first.
  EXPECT_EXIT(
      {
        dup2(open("/dev/null", O_WRONLY), STDIN_FILENO);
        read_kind();
      },
      testing::ExitedWithCode(39),
      "^velmar: Bad file descriptor.*velmar: severe \\(39\\): error during read, unit -4, file CONIN\\$");
}

TEST(ReadStatementDeathTest, AUnitThatIsNotConnectedIsAnOpenFailure) {
  std::int32_t value = 0;
  EXPECT_EXIT(io::read_list(7, {&value}), testing::ExitedWithCode(30),
              "^velmar: severe \\(30\\): open failure, unit 7, file \r");
}

#if defined(__SANITIZE_ADDRESS__)
#define ULP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ULP_ADDRESS_SANITIZER 1
#endif
#endif

TEST(ReadStatementDeathTest, ALineTooLongForMemoryIs98) {
#ifdef ULP_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#else
  // An endless line (a sparse file of zero bytes) under an address-space
  // limit some tens of megabytes above what the process uses.
  auto limited_read = [] {
    const int fd = memfd_create("endless-line", 0);
    if (fd < 0 || ftruncate(fd, off_t{1} << 32) != 0 || dup2(fd, STDIN_FILENO) < 0) _exit(125);
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{48} << 20);
    const rlimit address_space{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &address_space) != 0) _exit(125);
    read_name();
  };
  EXPECT_EXIT(limited_read(), testing::ExitedWithCode(98),
              "^velmar: severe \\(98\\): cannot allocate memory for the file buffer - out of memory, "
              "unit -4, file CONIN\\$");
#endif
}

// A run that reads the kind, the name and one range leaves the lines after
// them to the next reader of the same pipe or open file.
TEST(ReadStatement, LeavesTheRestOfTheStreamToTheNextReader) {
  const std::string text = "8 rest of the kind line\r\nt-name\n1,\n2 0.5\n\nn\nline 6\nlast line";
  for (Stream kind : {Stream::pipe, Stream::file}) {
    const int fd = stream_with(kind, text);
    ASSERT_GE(fd, 0);
    const test::ChildRun run = test::run_in_child([&] {
      dup2(fd, STDIN_FILENO);
      std::int32_t real_kind = 0;
      double range[3] = {};
      char name[260];
      io::read_list(io::console_input_unit, {&real_kind});
      io::read_formatted(io::console_input_unit, format::FormatProgram::parse("(a)"), name);
      io::read_list(io::console_input_unit, {&range[0], &range[1], &range[2]});
      const bool read_right = real_kind == 8 && std::string(name, 6) == "t-name" && name[259] == ' ' &&
                              range[0] == 1 && range[1] == 2 && range[2] == 0.5;
      _exit(read_right ? 0 : 1);
    });
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::string rest;
    char block[256];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) rest.append(block, static_cast<std::size_t>(n));
    EXPECT_EQ(rest, "\nn\nline 6\nlast line");
    close(fd);
  }
}

}  // namespace
