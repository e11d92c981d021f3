// Records from a pipe, a regular file and a terminal: the record rules, and
// that a reader takes nothing of the stream beyond the records it returns.
#include "io/input_record.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

using io::InputFailure;

enum class Stream { pipe, file };

// `text` waiting on a pipe whose writer has closed, or in a regular file at
// offset 0. Returns the descriptor to read from.
int stream_with(Stream kind, const std::string& text, std::thread& writer) {
  if (kind == Stream::file) {
    const int fd = memfd_create("records", 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd, 0, SEEK_SET);
    return fd;
  }
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  writer = std::thread([text, w = ends[1]] {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = write(w, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(w);
  });
  return ends[0];
}

std::vector<std::string> all_records(io::RecordReader& reader, InputFailure& end) {
  std::vector<std::string> records;
  std::string_view record;
  while ((end = reader.next_record(record)) == InputFailure::none) records.emplace_back(record);
  return records;
}

std::string rest_of(int fd) {
  std::string rest;
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) rest.append(block, static_cast<std::size_t>(n));
  return rest;
}

TEST(InputRecord, SplitsLinesAndDropsOneCarriageReturn) {
  const std::string long_line(1 << 20, 'x');  // the buffer doubles many times
  const std::string text = "a\nb\r\nc\r\r\n\n \t\r\n" + long_line + "\nlast \r";
  // Without a line feed after it, a carriage return is part of the record.
  const std::vector<std::string> expected = {"a", "b", "c\r", "", " \t", long_line, "last \r"};
  for (Stream kind : {Stream::pipe, Stream::file}) {
    std::thread writer;
    const int fd = stream_with(kind, text, writer);
    io::RecordReader reader(fd);
    InputFailure end;
    EXPECT_EQ(all_records(reader, end), expected);
    EXPECT_EQ(end, InputFailure::end_of_input);
    EXPECT_EQ(reader.platform_error(), 0);  // a plain end of input carries no platform text
    if (writer.joinable()) writer.join();
    close(fd);
  }
}

// Whatever follows the records read stays in the stream for the next reader.
TEST(InputRecord, TakesNothingBeyondTheRecordsItReturns) {
  const std::string text = "first\r\nsecond\n" + std::string(5000, 's') + "\nrest 1\nrest 2";
  for (Stream kind : {Stream::pipe, Stream::file}) {
    std::thread writer;
    const int fd = stream_with(kind, text, writer);
    {
      io::RecordReader reader(fd);
      std::string_view record;
      for (int i = 0; i < 3; ++i) ASSERT_EQ(reader.next_record(record), InputFailure::none);
      EXPECT_EQ(record.size(), 5000u);
    }
    EXPECT_EQ(rest_of(fd), "rest 1\nrest 2");
    if (writer.joinable()) writer.join();
    close(fd);
  }
}

// A terminal in canonical mode hands over one line per read; the
// end-of-input character at the start of a line ends the input.
TEST(InputRecord, ReadsTypedLinesFromATerminal) {
  int controller, terminal;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios mode;
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  mode.c_lflag |= ICANON;
  mode.c_lflag &= ~ECHO;
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
  // The last line ends without a line feed: one end-of-input character hands
  // it over, the next one ends it, and the third ends the input.
  const std::string eof(3, static_cast<char>(mode.c_cc[VEOF]));
  const std::string typed = "8\nt-name\n1 2" + eof;
  ASSERT_EQ(write(controller, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  io::RecordReader reader(terminal);
  InputFailure end;
  EXPECT_EQ(all_records(reader, end), (std::vector<std::string>{"8", "t-name", "1 2"}));
  EXPECT_EQ(end, InputFailure::end_of_input);
  close(terminal);
  close(controller);
}

TEST(InputRecord, AFailedReadIsAnErrorWithItsPlatformCode) {
  const int fd = open("/dev/null", O_WRONLY);
  io::RecordReader reader(fd);
  std::string_view record;
  EXPECT_EQ(reader.next_record(record), InputFailure::read_error);
  EXPECT_EQ(reader.platform_error(), EBADF);
  close(fd);
}

}  // namespace
