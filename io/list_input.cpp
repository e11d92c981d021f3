#include "io/list_input.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "decimal/ascii.h"
#include "decimal/decimal_to_binary.h"
#include "quad/real_format.h"

namespace io {
namespace {

using decimal::Conversion;
using decimal::decimal_to_int32;
using decimal::decimal_to_real;

// Where a value is sought, a carriage return left inside a record is skipped
// like a blank; inside a numeric token it is a syntax error.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_blank_or_cr(char c) { return is_blank(c) || c == '\r'; }
bool ends_token(char c) { return is_blank(c) || c == ',' || c == '/' || c == ')'; }
using decimal::is_digit;
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool is_word_start(char c) { return c == 'I' || c == 'i' || c == 'N' || c == 'n'; }
bool is_logical_letter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

enum class ValueClass { numeric, logical, character };

// One value of the list: the text of a numeric or logical token, or the
// characters of a string with its delimiters removed.
struct Value {
  ValueClass value_class = ValueClass::numeric;
  std::string text;
  bool integer_form = true;  // numeric: neither a decimal point nor an exponent letter
};

// What an element finds where it looks for its value.
enum class Entry { value, null, slash };

// Walks the records of one list-directed read, value by value.
class ListScanner {
 public:
  explicit ListScanner(RecordSource& records) : records_(records) {}

  InputFailure first_record() { return records_.next_record(record_); }

  // The next value, null value or slash. `count` is how many consecutive
  // elements it serves: r for r*c and r*, else 1.
  InputFailure next(Entry& entry, Value& value, std::int32_t& count);

 private:
  InputFailure next_record() {
    position_ = 0;
    return records_.next_record(record_);
  }
  bool at_end() const { return position_ == record_.size(); }
  char current() const { return record_[position_]; }

  InputFailure scan_value(bool repeat_allowed, Value& value, bool& repeat);
  InputFailure scan_numeric(bool repeat_allowed, Value& value, bool& repeat);
  InputFailure scan_string(Value& value);
  void scan_to_token_end(std::size_t start, Value& value);

  RecordSource& records_;
  std::string_view record_;
  std::size_t position_ = 0;
  // A value has been read and its separator not yet: the next comma is that
  // separator, not a null value.
  bool after_value_ = false;
};

InputFailure ListScanner::next(Entry& entry, Value& value, std::int32_t& count) {
  count = 1;
  for (;;) {
    while (!at_end() && is_blank_or_cr(current())) ++position_;
    if (at_end()) {
      // The end of a record is one more blank: go on in the next one.
      if (const InputFailure f = next_record(); f != InputFailure::none) return f;
      continue;
    }
    if (current() == ',') {
      ++position_;
      if (after_value_) {
        after_value_ = false;
        continue;
      }
      entry = Entry::null;
      return InputFailure::none;
    }
    if (current() == '/') {
      ++position_;
      entry = Entry::slash;
      return InputFailure::none;
    }
    break;
  }
  after_value_ = true;
  entry = Entry::value;
  bool repeat = false;
  if (const InputFailure f = scan_value(true, value, repeat); f != InputFailure::none) return f;
  if (!repeat) return InputFailure::none;

  // r*c or r*: value.text holds r.
  if (decimal_to_int32(value.text, count) != Conversion::ok) return InputFailure::conversion;
  if (count < 1) count = 1;
  if (at_end() || is_blank_or_cr(current())) {
    if (!at_end()) ++position_;
    entry = Entry::null;
    return InputFailure::none;
  }
  if (current() == ',') {
    ++position_;
    after_value_ = false;
    entry = Entry::null;
    return InputFailure::none;
  }
  return scan_value(false, value, repeat);
}

InputFailure ListScanner::scan_value(bool repeat_allowed, Value& value, bool& repeat) {
  const char c = at_end() ? '\0' : current();
  if (c == '\'' || c == '"') return scan_string(value);
  if (is_logical_letter(c) ||
      (c == '.' && position_ + 1 < record_.size() && is_logical_letter(record_[position_ + 1]))) {
    value.value_class = ValueClass::logical;
    scan_to_token_end(position_, value);
    return InputFailure::none;
  }
  return scan_numeric(repeat_allowed, value, repeat);
}

// A logical token and a word such as Inf or NaN run to the next blank, tab,
// comma, slash or closing parenthesis, whatever their characters.
void ListScanner::scan_to_token_end(std::size_t start, Value& value) {
  while (!at_end() && !ends_token(current())) ++position_;
  value.text.assign(record_.substr(start, position_ - start));
}

InputFailure ListScanner::scan_numeric(bool repeat_allowed, Value& value, bool& repeat) {
  value.value_class = ValueClass::numeric;
  value.integer_form = true;
  const std::size_t start = position_;
  bool digit_since_sign = false;  // a digit since the start or since the last sign
  bool sign = false;
  bool point = false;
  bool exponent_letter = false;
  char previous = '\0';
  for (; !at_end() && !ends_token(current()); ++position_) {
    const char c = current();
    if (is_digit(c)) {
      digit_since_sign = true;
    } else if (is_sign(c)) {
      // A sign may stand anywhere (one that is not first and does not follow
      // an exponent letter begins an exponent, as in 1.5+3), but not a second
      // sign before a digit has followed the first.
      if (sign && !digit_since_sign) return InputFailure::syntax;
      sign = true;
      digit_since_sign = false;
    } else if (c == '.') {
      if (point) return InputFailure::syntax;
      point = true;
    } else if (is_exponent_letter(c)) {
      if (!digit_since_sign || exponent_letter) return InputFailure::syntax;
      exponent_letter = true;
    } else if (is_word_start(c) && (position_ == start || (position_ == start + 1 && is_sign(previous)))) {
      scan_to_token_end(start, value);
      return InputFailure::none;
    } else if (c == '*' && repeat_allowed && position_ != start) {
      value.text.assign(record_.substr(start, position_ - start));
      ++position_;
      repeat = true;
      return InputFailure::none;
    } else {
      return InputFailure::syntax;
    }
    previous = c;
  }
  if (!digit_since_sign) return InputFailure::syntax;
  value.text.assign(record_.substr(start, position_ - start));
  value.integer_form = !point && !exponent_letter;
  return InputFailure::none;
}

// A string runs to its closing delimiter, over as many records as it takes;
// a doubled delimiter stands for one. Records are joined with nothing between.
InputFailure ListScanner::scan_string(Value& value) {
  value.value_class = ValueClass::character;
  value.text.clear();
  const char delimiter = current();
  ++position_;
  for (;;) {
    if (at_end()) {
      const InputFailure f = next_record();
      if (f == InputFailure::end_of_input) return InputFailure::syntax;
      if (f != InputFailure::none) return f;
      continue;
    }
    const char c = current();
    ++position_;
    if (c == delimiter) {
      if (at_end() || current() != delimiter) return InputFailure::none;
      ++position_;
    }
    value.text.push_back(c);
  }
}

// An integer element takes a token with a point or an exponent letter through
// binary64, truncated toward zero; what does not fit, infinities and NaNs
// included, becomes the most negative value.
InputFailure assign_to(const Value& value, std::int32_t* element) {
  if (value.value_class != ValueClass::numeric) return InputFailure::conversion;
  std::int32_t result = 0;
  if (value.integer_form) {
    if (decimal_to_int32(value.text, result) != Conversion::ok) return InputFailure::conversion;
  } else {
    double real = 0;
    if (decimal_to_real(value.text, real) != Conversion::ok) return InputFailure::conversion;
    result = quad::truncate_to_int32(real);
  }
  *element = result;
  return InputFailure::none;
}

template <class Real>
InputFailure assign_to(const Value& value, Real* element) {
  if (value.value_class != ValueClass::numeric) return InputFailure::conversion;
  Real result{};
  if (decimal_to_real(value.text, result) != Conversion::ok) return InputFailure::conversion;
  *element = result;
  return InputFailure::none;
}

InputFailure assign_to(const Value& value, std::span<char> element) {
  if (value.value_class != ValueClass::character) return InputFailure::conversion;
  for (std::size_t i = 0; i < element.size(); ++i) element[i] = i < value.text.size() ? value.text[i] : ' ';
  return InputFailure::none;
}

}  // namespace

InputFailure read_list_items(RecordSource& records, std::span<const InputItem> items) try {
  ListScanner scanner(records);
  if (const InputFailure f = scanner.first_record(); f != InputFailure::none) return f;
  Value value;
  Entry entry = Entry::null;
  std::int32_t left = 0;  // elements that the current entry still serves
  for (const InputItem& item : items) {
    if (left == 0) {
      if (const InputFailure f = scanner.next(entry, value, left); f != InputFailure::none) return f;
      // A slash leaves this element and all later ones unchanged.
      if (entry == Entry::slash) break;
    }
    --left;
    if (entry == Entry::value) {
      const InputFailure f = std::visit([&](auto element) { return assign_to(value, element); }, item);
      if (f != InputFailure::none) return f;
    }
  }
  return InputFailure::none;
} catch (const std::bad_alloc&) {
  return InputFailure::out_of_memory;
}

InputFailure read_a_field(RecordSource& records, std::size_t width, std::span<char> variable) {
  std::string_view record;
  if (const InputFailure f = records.next_record(record); f != InputFailure::none) return f;
  if (width == 0) width = variable.size();
  // A field wider than the variable gives it its rightmost characters.
  const std::size_t offset = width > variable.size() ? width - variable.size() : 0;
  for (std::size_t i = 0; i < variable.size(); ++i) {
    const std::size_t k = offset + i;
    variable[i] = k < width && k < record.size() ? record[k] : ' ';
  }
  return InputFailure::none;
}

}  // namespace io
