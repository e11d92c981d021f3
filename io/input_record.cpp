#include "io/input_record.h"

#include <cstring>
#include <limits>
#include <new>

namespace io {
namespace {

constexpr std::size_t first_capacity = 256;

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
  const platform::InputKind kind = platform::input_kind(handle_);
  std::size_t scanned = 0;
  for (;;) {
    const void* lf = size_ > scanned ? std::memchr(buffer_.get() + scanned, '\n', size_ - scanned) : nullptr;
    if (lf != nullptr) {
      const std::size_t end = static_cast<const char*>(lf) - buffer_.get();
      const std::size_t beyond = size_ - (end + 1);
      if (kind == platform::InputKind::disk_file && beyond != 0 && platform::seek_back(handle_, beyond)) {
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
    const std::size_t wanted = kind == platform::InputKind::other ? 1 : capacity_ - size_;
    const platform::ReadResult got = platform::read(handle_, buffer_.get() + size_, wanted);
    if (got.count > 0) {
      size_ += got.count;
      continue;
    }
    if (got.error != 0) {
      platform_error_ = got.error;
      return got.end_of_stream ? InputFailure::end_of_input : InputFailure::read_error;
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
