// Reading a results file: a line reader with a length limit, the parse of
// one real field, and the walk of the layout as a small state machine.
#include "plot/results_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "plot/digits_to_double.h"

namespace plot {
namespace {

constexpr double log2_of_10 = 3.32192809488736234787031942948939017586;

using layout::ResultsLayout;

constexpr std::array<std::string_view, 5> header_lines{
    " Format: x =s*2^E*Semnificand", " ", " ULP =2^(E+1-P)", " x1 =x +ULP(x)", " x2 =x +ULP(x)/2."};

bool all_of(std::string_view text, char c) {
  for (char t : text)
    if (t != c) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Lines of a stream without their line feed and one carriage return before it.
// A line longer than max_line_length is an error: no results file has one, and
// the limit keeps the memory of a read independent of what the file holds.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in), buffer_(1 << 16) {}

  // False at the end of the stream. `ended` tells whether the line had its line feed.
  bool next(std::string& line, bool& ended) {
    line.clear();
    for (;;) {
      if (pos_ == end_ && !fill()) {
        ended = false;
        return !line.empty() || pending_;
      }
      pending_ = true;
      const char* start = buffer_.data() + pos_;
      const char* stop = buffer_.data() + end_;
      const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(stop - start)));
      const std::size_t take = static_cast<std::size_t>((lf ? lf : stop) - start);
      if (line.size() + take > max_line_length + 1) {
        throw ResultsError(line_number_ + 1, "line longer than " + std::to_string(max_line_length) +
                                                 " characters: not a results file");
      }
      line.append(start, take);
      pos_ += take;
      if (lf) {
        ++pos_;
        ++line_number_;
        pending_ = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ended = true;
        return true;
      }
    }
  }

  // Called once after next() returned a line without a line feed.
  void count_last_line() { ++line_number_; pending_ = false; }
  long long line_number() const { return line_number_; }

 private:
  bool fill() {
    if (!in_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    pos_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  long long line_number_ = 0;
  bool pending_ = false;
};

bool parse_int(std::string_view text, long& value) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  text = text.substr(start, text.find_last_not_of(' ') - start + 1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The column header line of a kind, without its line end.
std::string column_header(const ResultsLayout& l) {
  std::string line(static_cast<std::size_t>(l.x_heading - 1), ' ');
  line += " x";
  line.resize(static_cast<std::size_t>(l.exponent_heading - 1), ' ');
  line += "EXPONENT";
  line.resize(static_cast<std::size_t>(l.ulp_heading - 1), ' ');
  return line + "ULP(x)";
}

enum class State {
  header,         // within the five header lines
  range_or_end,   // after the header: the blank record of a range
  column_header,  // after a range's blank record
  block,          // after a column header or a closed comparison line
  after_marker,   // after a marker line: the row's empty record (or the end: a closing line)
  row,            // the row itself
  row_or_end,     // after an open comparison line ended by the row's slash
  blank,          // the blank record after a row
  comparison,     // the comparison line
};

class Walker {
 public:
  Walker(ResultsSink& sink, std::span<const ResultsLayout> kinds) : sink_(sink), kinds_(kinds) {}

  void line(std::string_view text, long long number) {
    line_ = number;
    switch (state_) {
      case State::header: return header(text);
      case State::range_or_end:
        if (text != " ") fail("expected the blank line that opens a range");
        state_ = State::column_header;
        return;
      case State::column_header: return column_header_line(text);
      case State::block:
        if (is_marker(text)) return marker();
        if (text.empty()) { state_ = State::row; return; }
        if (text == " ") { state_ = State::column_header; return; }
        return fail("expected a marker line, a row or the blank line of the next range");
      case State::after_marker:
        if (!text.empty()) fail("expected the empty line that follows a marker line");
        state_ = State::row;
        return;
      case State::row:
      case State::row_or_end: return row(text);
      case State::blank:
        if (text != " ") fail("expected the blank line after a row");
        state_ = State::comparison;
        return;
      case State::comparison: return comparison(text);
    }
  }

  ResultsSummary finish() {
    if (line_ == 0) throw ResultsError(1, "empty file: not a results file");
    if (state_ == State::blank || state_ == State::comparison) {
      pending_.comparison = Comparison::missing;
      emit();
    }
    summary_.closed = state_ == State::after_marker;
    summary_.lines = line_;
    return summary_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw ResultsError(line_, what); }

  bool is_marker(std::string_view text) const {
    return layout_ && text.size() == static_cast<std::size_t>(layout_->hyphens) && all_of(text, '-');
  }

  void header(std::string_view text) {
    if (text != header_lines[header_index_]) {
      if (header_index_ == 0) fail("not a results file (its first line is not the header \"Format: x =s*2^E*Semnificand\")");
      fail("damaged header line");
    }
    if (++header_index_ == header_lines.size()) state_ = State::range_or_end;
  }

  void column_header_line(std::string_view text) {
    const ResultsLayout* found = nullptr;
    for (const ResultsLayout& k : kinds_)
      if (text == column_header(k)) found = &k;
    if (!found) fail("expected the column header of a range");
    if (layout_ && found != layout_) fail("column header of kind " + std::to_string(found->kind) +
                                          " in a file of kind " + std::to_string(layout_->kind));
    layout_ = found;
    summary_.kind = found->kind;
    ++summary_.ranges;
    sink_.range(summary_.ranges);
    first_in_range_ = true;
    marker_seen_ = false;
    state_ = State::block;
  }

  void marker() {
    marker_seen_ = true;
    state_ = State::after_marker;
  }

  void row(std::string_view text) {
    const ResultsLayout& l = *layout_;
    if (text.size() != static_cast<std::size_t>(l.row_length()))
      fail("damaged row: " + std::to_string(text.size()) + " characters where a row of kind " +
           std::to_string(l.kind) + " has " + std::to_string(l.row_length()));
    Row r;
    r.range = summary_.ranges;
    r.line = line_;
    r.after_marker = marker_seen_;
    r.first_in_range = first_in_range_;
    if (!parse_real_field(text.substr(0, l.x_width), l.digits(), l.letter, r.x)) fail("damaged row: the x field");
    if (!parse_int(text.substr(l.x_width, l.ulp_column - 1 - l.x_width), r.exponent))
      fail("damaged row: the EXPONENT field");
    if (!parse_real_field(text.substr(l.ulp_column - 1), l.digits(), l.letter, r.ulp))
      fail("damaged row: the ULP(x) field");
    pending_ = r;
    marker_seen_ = false;
    first_in_range_ = false;
    state_ = State::blank;
  }

  void comparison(std::string_view text) {
    constexpr std::string_view x2_equal = " ;  x2 =x", x2_greater = ";  x2 >x!   x2 =";
    if (text.size() < 7 || text.substr(0, 5) != "  x1 " || text[6] != 'x' ||
        (text[5] != '>' && text[5] != '=' && text[5] != '<'))
      fail("damaged comparison line");
    pending_.x1_equal = text[5] == '=';
    const std::string_view rest = text.substr(7);
    const ResultsLayout& l = *layout_;
    Real x2;
    if (rest == x2_equal) {
      pending_.comparison = Comparison::stays;
      state_ = State::block;
    } else if (rest.size() == x2_greater.size() + static_cast<std::size_t>(l.ulp_width) &&
               rest.substr(0, x2_greater.size()) == x2_greater) {
      if (!parse_real_field(rest.substr(x2_greater.size()), l.digits(), l.letter, x2))
        fail("damaged comparison line: the x2 field");
      pending_.comparison = Comparison::rounds_up;
      state_ = State::block;
    } else {
      // No x2 part: the line stayed open, and the next output continued it.
      pending_.comparison = Comparison::unordered;
      if (rest.empty()) state_ = State::row_or_end;
      else if (rest == " ") state_ = State::column_header;
      else if (is_marker(rest)) marker();
      else fail("damaged comparison line");
    }
    emit();
  }

  void emit() {
    ++summary_.rows;
    sink_.row(pending_);
  }

  ResultsSink& sink_;
  std::span<const ResultsLayout> kinds_;
  State state_ = State::header;
  std::size_t header_index_ = 0;
  const ResultsLayout* layout_ = nullptr;
  long long line_ = 0;
  bool marker_seen_ = false;
  bool first_in_range_ = false;
  Row pending_;
  ResultsSummary summary_;
};

}  // namespace

bool parse_real_field(std::string_view field, int digits, char letter, Real& out) {
  out = Real{};
  if (!field.empty() && all_of(field, '*')) {
    out.cls = Real::Class::asterisks;
    return true;
  }
  const std::size_t start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  std::string_view text = field.substr(start);
  // Infinity and NaN are written left-aligned and padded with blanks.
  const std::size_t last = text.find_last_not_of(' ');
  const std::string_view word = text.substr(0, last + 1);
  if (word == "Infinity" || word == "-Infinity") {
    out.cls = Real::Class::infinite;
    out.negative = word[0] == '-';
    return true;
  }
  if (word == "NaN") {
    out.cls = Real::Class::nan;
    return true;
  }
  if (word.size() != text.size()) return false;  // numbers are right-justified

  bool negative = false;
  if (text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // d.ddd...: one digit, the point, digits - 1 digits.
  const std::size_t mantissa_length = static_cast<std::size_t>(digits) + 1;
  if (text.size() < mantissa_length + 3 || !is_digit(text[0]) || text[1] != '.') return false;
  bool all_zero = true;
  for (std::size_t i = 0; i < mantissa_length; ++i) {
    if (i == 1) continue;
    if (!is_digit(text[i])) return false;
    all_zero = all_zero && text[i] == '0';
  }
  std::string_view exponent = text.substr(mantissa_length);
  // E+dd / D+dd, or a sign and three or four digits without a letter.
  if (exponent.front() == letter) {
    exponent.remove_prefix(1);
    if (exponent.size() != 3) return false;
  } else if (exponent.size() != 4 && exponent.size() != 5) {
    return false;
  }
  if (exponent.front() != '+' && exponent.front() != '-') return false;
  int magnitude = 0;
  for (char c : exponent.substr(1)) {
    if (!is_digit(c)) return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  const int exponent10 = exponent.front() == '-' ? -magnitude : magnitude;
  if (all_zero) {
    // Zero of either sign is written as 0.000...E+00 without a sign.
    if (negative || exponent10 != 0) return false;
    out.cls = Real::Class::zero;
    return true;
  }
  if (text[0] == '0') return false;  // scale factor 1: a nonzero first digit

  // Seventeen digits carry all a double can hold; the rest cannot move log2.
  const std::size_t used = std::min<std::size_t>(mantissa_length, 18);
  double mantissa = 0;
  if (!decimal_to_double(text.data(), text.data() + used, mantissa)) return false;
  out.cls = Real::Class::finite;
  out.negative = negative;
  out.mantissa = mantissa;
  out.exponent10 = exponent10;
  // log2 of m × 10^e without forming 10^e, which lies beyond a double for kind 16.
  out.log2_magnitude = std::log2(mantissa) + exponent10 * log2_of_10;
  return true;
}

ResultsSummary read_results(std::istream& in, ResultsSink& sink, std::span<const ResultsLayout> kinds) {
  LineReader reader(in);
  Walker walker(sink, kinds);
  std::string line;
  bool ended = true;
  while (reader.next(line, ended)) {
    if (!ended) reader.count_last_line();
    walker.line(line, reader.line_number());
  }
  if (in.bad()) throw ResultsError(reader.line_number() + 1, "read error");
  return walker.finish();
}

}  // namespace plot
