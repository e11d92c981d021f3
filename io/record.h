// Internal to io/ (its tests use it too); other folders use io's public headers.
// The output record being built: one line of text, columns numbered from 1,
// blank wherever nothing was written. Its text runs from column 1 to the
// highest column written; tabbing alone never lengthens it. The buffer is
// reused from record to record and grows only when a record is longer than
// any before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace io {

class RecordBuffer {
 public:
  RecordBuffer() : bytes_(new char[initial_capacity + terminator_size]), capacity_(initial_capacity) {}

  // A fresh record: nothing written, position at column 1, terminator flag clear.
  void begin() {
    size_ = 0;
    position_ = 0;
    unterminated_ = false;
  }

  // The `width` columns at the current position, to be overwritten whole by
  // the caller; the position moves past them.
  std::span<char> field(std::size_t width) {
    if (width == 0) return {};
    const std::size_t end = position_ + width;
    if (end > size_) lengthen(end);
    std::span<char> columns(bytes_.get() + position_, width);
    position_ = end;
    return columns;
  }

  void put(std::string_view text) {
    const std::span<char> columns = field(text.size());
    if (!text.empty()) std::memcpy(columns.data(), text.data(), text.size());
  }

  // Tn: the next character goes to column n (n >= 1).
  void tab(std::int32_t column) { position_ = static_cast<std::size_t>(column - 1); }

  // "\": the record is emitted without its terminator.
  void set_unterminated() { unterminated_ = true; }
  bool unterminated() const { return unterminated_; }

  // The record as it goes out: its text, then CR LF unless "\" was met, in
  // the buffer itself (there is always room for the terminator). The record
  // is done with; begin() starts the next one.
  std::string_view finish() {
    if (unterminated_) return {bytes_.get(), size_};
    std::memcpy(bytes_.get() + size_, "\r\n", terminator_size);
    return {bytes_.get(), size_ + terminator_size};
  }

  std::size_t position() const { return position_; }  // columns before the current one
  std::string_view text() const { return {bytes_.get(), size_}; }

 private:
  static constexpr std::size_t initial_capacity = 132;
  static constexpr std::size_t terminator_size = 2;

  // The text now runs to column `end` (> size_). The columns a tab skipped
  // past the old end are blank; the field itself is the caller's to fill.
  void lengthen(std::size_t end) {
    if (end > capacity_) grow(end);
    if (position_ > size_) std::memset(bytes_.get() + size_, ' ', position_ - size_);
    size_ = end;
  }

  void grow(std::size_t end) {
    const std::size_t capacity = std::max(end, 2 * capacity_);
    std::unique_ptr<char[]> bytes(new char[capacity + terminator_size]);
    std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;  // columns 1 .. highest written, then room for CR LF
  std::size_t capacity_;           // columns the buffer holds before it must grow
  std::size_t size_ = 0;           // columns 1 .. highest written
  std::size_t position_ = 0;
  bool unterminated_ = false;
};

}  // namespace io
