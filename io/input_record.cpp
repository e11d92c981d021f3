#include "io/input_record.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace io {
namespace {

constexpr std::size_t first_capacity = 256;

// How much one read() may take without going past the record's line feed.
enum class StreamKind {
  regular_file,  // a block, then the position is set back after the line feed
  terminal,      // a block: a canonical terminal delivers at most one line
  other,         // pipes, sockets, devices: one byte at a time
};

StreamKind stream_kind(int fd) {
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return StreamKind::regular_file;
  if (isatty(fd)) return StreamKind::terminal;
  return StreamKind::other;
}

// A read failure that says the other end of the stream is gone.
bool means_end_of_stream(int error) { return error == EPIPE || error == ECONNRESET; }

}  // namespace

bool RecordReader::grow() {
  std::size_t capacity = first_capacity;
  if (capacity_ != 0) {
    if (capacity_ > std::numeric_limits<std::size_t>::max() / 2) return false;
    capacity = 2 * capacity_;
  }
  std::unique_ptr<char[]> bigger(new (std::nothrow) char[capacity]);
  if (!bigger) return false;
  if (size_ != 0) std::memcpy(bigger.get(), buffer_.get(), size_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
  return true;
}

InputFailure RecordReader::next_record(std::string_view& record) {
  // Bytes read ahead of the last record (only from a terminal in raw mode,
  // or a file whose position could not be set back) start the next one.
  if (consumed_ != 0) {
    std::memmove(buffer_.get(), buffer_.get() + consumed_, size_ - consumed_);
    size_ -= consumed_;
    consumed_ = 0;
  }
  platform_error_ = 0;
  const StreamKind kind = stream_kind(fd_);
  std::size_t scanned = 0;
  for (;;) {
    const void* lf = size_ > scanned ? std::memchr(buffer_.get() + scanned, '\n', size_ - scanned) : nullptr;
    if (lf != nullptr) {
      const std::size_t end = static_cast<const char*>(lf) - buffer_.get();
      const std::size_t beyond = size_ - (end + 1);
      if (kind == StreamKind::regular_file && beyond != 0 &&
          lseek(fd_, -static_cast<off_t>(beyond), SEEK_CUR) != -1) {
        size_ = end + 1;
      }
      consumed_ = end + 1;
      std::size_t length = end;
      if (length != 0 && buffer_[length - 1] == '\r') --length;
      record = std::string_view(buffer_.get(), length);
      return InputFailure::none;
    }
    scanned = size_;
    if (size_ == capacity_ && !grow()) return InputFailure::out_of_memory;
    const std::size_t wanted = kind == StreamKind::other ? 1 : capacity_ - size_;
    const ssize_t got = read(fd_, buffer_.get() + size_, wanted);
    if (got > 0) {
      size_ += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      platform_error_ = errno;
      return means_end_of_stream(errno) ? InputFailure::end_of_input : InputFailure::read_error;
    }
    if (size_ == 0) return InputFailure::end_of_input;
    // The last line of the stream has no line feed; its bytes are a record
    // all the same, every one of them (only a carriage return before a line
    // feed belongs to the line end).
    consumed_ = size_;
    record = std::string_view(buffer_.get(), size_);
    return InputFailure::none;
  }
}

}  // namespace io
