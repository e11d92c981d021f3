/*
 * Parses a format text into the flat entry list of a FormatProgram by recursive descent. run
 * checks the outer parentheses, list handles the separators, and item dispatches on the leading
 * character to literal, group or data, each appending to the program under construction. group
 * fills in the match indices of both ends once its body is parsed and marks bodies that are inert.
 * Variable expressions get indices from a running counter in order of appearance. On any failure
 * the partial entries are dropped and the program keeps valid_ false.
 */
#include "format/format_program.h"

#include <cstddef>
#include <limits>

#include "decimal/ascii.h"

namespace format {

namespace {

// run starts at depth 1 for the outer pair, so groups occupy depths 2 to 8: at most 7 open at
// once, which is FormatWalk::max_groups.
constexpr int max_nesting = 8;              // parentheses, the outer pair included
// The same bound FormatWalk checks again on evaluated widths and digit counts.
constexpr std::int32_t max_field = 32767;   // widths, digit counts, columns

using decimal::is_digit;
using decimal::upper;

}  // namespace

// Recursive descent over the text; blanks outside literals are skipped by peek().
class FormatParser {
 public:
  explicit FormatParser(std::string_view text) : text_(text) {}

  FormatProgram run() {
    FormatProgram program;
    // The helpers append through program_, which points at this local only while run executes.
    program_ = &program;
    // The final peek() requires nothing but blanks after the closing parenthesis, so "(I3)X" is
    // invalid.
    if (take() == '(' && list(1) && take() == ')' && peek() == '\0') {
      FormatEntry end;
      end.kind = EntryKind::format_end;
      program.entries_.push_back(std::move(end));
      program.reversion_has_data_ = reversion_has_data(program.entries_);
      program.variable_count_ = variables_;
      program.valid_ = true;
    } else {
      // An invalid program holds no partial entries, and the walk never sees them.
      program.entries_.clear();
      program.variable_count_ = 0;
    }
    return program;
  }

 private:
  // The next character that is not a blank, without taking it; '\0' at the end.
  char peek() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    // Only characters read through peek are uppercased; literal reads text_ directly, so quoted
    // text keeps its case and blanks.
    return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
  }
  char take() {
    const char c = peek();
    if (pos_ < text_.size()) ++pos_;
    return c;
  }

  // An unsigned constant (blanks may stand between its digits) or <expression>.
  bool number(FormatNumber& n, std::int32_t max = std::numeric_limits<std::int32_t>::max()) {
    // The expression's text is not kept, only counted, and its value comes from the sink at walk
    // time; length counts non-blank characters, so "< >" is rejected.
    if (peek() == '<') {
      ++pos_;
      std::size_t length = 0;
      while (pos_ < text_.size() && text_[pos_] != '>') {
        if (text_[pos_] != ' ') ++length;
        ++pos_;
      }
      if (pos_ == text_.size() || length == 0) return false;
      ++pos_;
      // Stops before the index would overflow the int16 variable field.
      if (variables_ == std::numeric_limits<std::int16_t>::max()) return false;
      n.variable = static_cast<std::int16_t>(variables_++);
      return true;
    }
    if (!is_digit(peek())) return false;
    std::int64_t value = 0;
    while (is_digit(peek())) {
      // peek skips blanks, so "1 2" reads as 12; the check after each digit keeps value below max
      // * 10 + 10, well inside int64. With max 32767, "40000" fails at its fifth digit.
      value = value * 10 + (take() - '0');
      if (value > max) return false;
    }
    n.value = static_cast<std::int32_t>(value);
    return true;
  }

  bool starts_number() { return is_digit(peek()) || peek() == '<'; }

  // list := item { [","] item }, the comma required except next to "/" and
  // "\" and after kP. An empty list stands only for "()".
  bool list(int depth) {
    // Only a list that is empty from the start is allowed, which is "()".
    if (peek() == ')') return true;
    bool comma_optional = false;  // after "/", "\" or kP
    for (;;) {
      const char c = peek();
      if (c == ')' || c == '\0') return false;  // a list may not end with a comma
      if (!item(depth, comma_optional)) return false;
      const char next = peek();
      if (next == ')') return true;
      if (next == ',') {
        ++pos_;
        comma_optional = false;
        continue;
      }
      // Without a comma, the next item must follow "/", "\" or kP, or be "/" or "\" itself:
      // "I3/I4" and "1PE10.3" pass, "I3I4" fails.
      if (!(comma_optional || next == '/' || next == '\\')) return false;
    }
  }

  bool item(int depth, bool& comma_optional) {
    std::vector<FormatEntry>& entries = program_->entries_;
    FormatEntry e;
    const char c = peek();
    comma_optional = false;
    if (c == '/' || c == '\\') {
      ++pos_;
      e.kind = c == '/' ? EntryKind::slash : EntryKind::backslash;
      entries.push_back(std::move(e));
      comma_optional = true;
      return true;
    }
    if (c == '\'' || c == '"') return literal(c);
    if (c == 'T') {
      ++pos_;
      e.kind = EntryKind::tab;
      if (!number(e.number, max_field)) return false;
      if (!e.number.is_variable() && e.number.value < 1) return false;
      entries.push_back(std::move(e));
      return true;
    }
    if (c == '-' || c == '+') {  // only a scale factor carries a sign
      ++pos_;
      // The digit test before number rules out a signed variable expression such as "-<k>P".
      if (!is_digit(peek())) return false;
      if (!number(e.number)) return false;
      if (c == '-') e.number.value = -e.number.value;
      if (take() != 'P') return false;
      e.kind = EntryKind::scale;
      entries.push_back(std::move(e));
      comma_optional = true;
      return true;
    }
    FormatNumber count{1};
    const bool counted = starts_number();
    if (counted && !number(count)) return false;
    const char d = peek();
    // An unsigned kP may be zero or a variable; only repeat counts must be at least 1.
    if (counted && d == 'P') {
      ++pos_;
      e.kind = EntryKind::scale;
      e.number = count;
      entries.push_back(std::move(e));
      comma_optional = true;
      return true;
    }
    // A constant count of 0 is rejected here; a variable count is checked by the walk when
    // evaluated.
    if (counted && !count.is_variable() && count.value < 1) return false;
    if (d == '(') return group(depth, count);
    e.repeat = count;
    return data(e);
  }

  bool literal(char quote) {
    ++pos_;  // the opening quote
    FormatEntry e;
    e.kind = EntryKind::literal;
    for (;;) {
      if (pos_ == text_.size()) return false;
      const char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          e.text.push_back(quote);
          ++pos_;
          continue;
        }
        break;
      }
      e.text.push_back(c);
    }
    program_->entries_.push_back(std::move(e));
    return true;
  }

  bool group(int depth, FormatNumber count) {
    if (depth + 1 > max_nesting) return false;
    ++pos_;  // "("
    std::vector<FormatEntry>& entries = program_->entries_;
    // The begin index is taken before the push, so it is the group_begin's own position.
    const auto begin = static_cast<std::int32_t>(entries.size());
    FormatEntry open;
    open.kind = EntryKind::group_begin;
    open.repeat = count;
    entries.push_back(std::move(open));
    if (!list(depth + 1) || take() != ')') return false;
    FormatEntry close;
    close.kind = EntryKind::group_end;
    close.match = begin;
    // Inertness is judged over the body alone, from begin + 1 up to the entries pushed so far,
    // before group_end is appended.
    close.inert = inert(entries, begin + 1);
    entries[begin].match = static_cast<std::int32_t>(entries.size());
    entries.push_back(std::move(close));
    return true;
  }

  bool data(FormatEntry& e) {
    const char letter = take();
    switch (letter) {
      case 'A':
        e.kind = EntryKind::data_a;
        if (starts_number()) {
          e.has_width = true;
          if (!number(e.width, max_field)) return false;
        }
        break;
      case 'I':
        e.kind = EntryKind::data_i;
        e.has_width = true;
        // Iw without .m means m = 1.
        e.digits.value = 1;
        if (!number(e.width, max_field)) return false;
        if (peek() == '.') {
          ++pos_;
          if (!number(e.digits, max_field)) return false;
        }
        break;
      case 'E':
      case 'D':
        e.kind = letter == 'E' ? EntryKind::data_e : EntryKind::data_d;
        e.has_width = true;
        // E and D require both w and d.
        if (!number(e.width, max_field) || take() != '.' || !number(e.digits, max_field)) {
          return false;
        }
        break;
      // Any other letter, including X or F, makes the text invalid.
      default:
        return false;
    }
    program_->entries_.push_back(std::move(e));
    return true;
  }

  // Whether the entries from `first` to the end hold nothing that writes or
  // evaluates a variable expression: repeating them changes nothing after
  // the first trip.
  static bool inert(const std::vector<FormatEntry>& entries, std::size_t first) {
    // Anything that acts through the sink or edits a value (tab, slash, backslash, literal, data)
    // makes the body non-inert; nested group ends are neutral.
    for (std::size_t i = first; i < entries.size(); ++i) {
      const FormatEntry& e = entries[i];
      switch (e.kind) {
        case EntryKind::group_begin:
          if (e.repeat.is_variable()) return false;
          break;
        case EntryKind::scale:
          if (e.number.is_variable()) return false;
          break;
        case EntryKind::group_end:
          break;
        default:
          return false;
      }
    }
    return true;
  }

  // The part repeated at reversion starts at the last group opened at the
  // outermost level, or at the first entry when there is none.
  static bool reversion_has_data(const std::vector<FormatEntry>& entries) {
    // The outer pair has no entry, so depth 0 means outermost. For "(I3,(A),2(E9.2,I2))" start
    // lands on the group_begin of 2(...), and E9.2 makes the result true.
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].kind == EntryKind::group_begin) {
        if (depth == 0) start = i;
        ++depth;
      } else if (entries[i].kind == EntryKind::group_end) {
        --depth;
      }
    }
    for (std::size_t i = start; i < entries.size(); ++i) {
      if (entries[i].is_data()) return true;
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int variables_ = 0;
  FormatProgram* program_ = nullptr;
};

// The parser is a temporary; its state lives only for this one parse.
FormatProgram FormatProgram::parse(std::string_view text) { return FormatParser(text).run(); }

}  // namespace format
