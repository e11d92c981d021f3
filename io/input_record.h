// Internal to io/ (its tests use it too); other folders use io's public headers.
// Input records: one line of a byte stream at a time, without its line feed
// and without one carriage return before it, of any length.
//
// RecordReader takes exactly the bytes of each record and its line feed from
// the stream and nothing after them, so that whatever follows in the stream
// is left for the next reader: a pipe is read one byte per read, a disk file
// in blocks with the file position set back to just after the line feed, a
// terminal line by line (a terminal in line mode delivers one line per read).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "rt/messages.h"

namespace io {

// The message numbers with which console input fails; none when it does not.
enum class InputFailure : unsigned {
  none = 0,
  end_of_input = rt::end_of_file,
  read_error = rt::read_error,
  syntax = rt::list_syntax_error,
  conversion = rt::input_conversion_error,
  out_of_memory = rt::out_of_memory,
};

// Where the list-directed and formatted reads take their records from.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next record, valid until the next call. Fails with end_of_input,
  // read_error or out_of_memory.
  virtual InputFailure next_record(std::string_view& record) = 0;
};

class RecordReader final : public RecordSource {
 public:
  explicit RecordReader(platform::Handle handle) : handle_(handle) {}
  InputFailure next_record(std::string_view& record) override;

  platform::Handle handle() const { return handle_; }
  // The system's code of the read failure just reported (end_of_input or
  // read_error); 0 when the input simply ended or nothing failed.
  platform::ErrorCode platform_error() const { return platform_error_; }

 private:
  bool grow();

  platform::Handle handle_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;      // bytes in the buffer
  std::size_t consumed_ = 0;  // bytes of the last record and its line feed
  platform::ErrorCode platform_error_ = 0;
};

}  // namespace io
