// The output record being built: one line of text, columns numbered from 1,
// blank wherever nothing was written. Its text runs from column 1 to the
// highest column written; tabbing alone never lengthens it. The buffer is
// reused from record to record and grows only when a record is longer than
// any before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace io {

class RecordBuffer {
 public:
  RecordBuffer() { text_.reserve(initial_capacity + 2); }

  // A fresh record: nothing written, position at column 1, terminator flag clear.
  void begin() {
    text_.clear();
    position_ = 0;
    unterminated_ = false;
  }

  // The `width` columns at the current position, to be overwritten whole by
  // the caller; the position moves past them.
  std::span<char> field(std::size_t width) {
    if (width == 0) return {};
    const std::size_t end = position_ + width;
    if (end > text_.size()) text_.resize(end, ' ');
    std::span<char> columns(text_.data() + position_, width);
    position_ = end;
    return columns;
  }

  void put(std::string_view text) {
    const std::span<char> columns = field(text.size());
    text.copy(columns.data(), columns.size());
  }

  // Tn: the next character goes to column n (n >= 1).
  void tab(std::int32_t column) { position_ = static_cast<std::size_t>(column - 1); }

  // "\": the record is emitted without its terminator.
  void set_unterminated() { unterminated_ = true; }
  bool unterminated() const { return unterminated_; }

  // The record as it goes out: its text, then CR LF unless "\" was met. The
  // record is done with; begin() starts the next one.
  std::string_view finish() {
    if (!unterminated_) text_.append("\r\n");
    return text_;
  }

  std::size_t position() const { return position_; }  // columns before the current one
  std::string_view text() const { return text_; }

 private:
  static constexpr std::size_t initial_capacity = 132;
  std::string text_;  // columns 1 .. highest written
  std::size_t position_ = 0;
  bool unterminated_ = false;
};

}  // namespace io
