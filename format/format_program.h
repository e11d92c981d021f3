// Format programs: a format text such as "(/, 1pE16.7, t22, I<w>, t32, 1pE14.7)"
// parsed once into a flat list of entries that every statement using it walks
// (format/format_walk.h).
//
// Notation: "(" list ")"; items separated by commas, which may be left out
// next to "/" and "\" and after kP; blanks ignored outside literals; letters
// in either case; groups r(...) nested at most 8 deep, the outer pair
// included. Data descriptors A, Aw, Iw, Iw.m, Ew.d, Dw.d (optionally repeated,
// rA); control descriptors kP (k may be negative), Tn, "/", "\", and 'text' or
// "text" literals (a doubled quote stands for one). Any number may be a
// variable format expression <...>: the writing routine supplies one function
// per expression, bound in order of appearance in the text.
//
// A text that breaks the notation gives a program marked invalid; the first
// statement that uses it reports error 62 on its unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace format {

// A number of the notation: a constant, or the index of a variable format
// expression evaluated when the walk reaches it.
struct FormatNumber {
  std::int32_t value = 0;
  std::int16_t variable = -1;  // >= 0: index into the statement's expressions
  bool is_variable() const { return variable >= 0; }
};

enum class EntryKind : std::uint8_t {
  group_begin,  // repeat, match = index of its group_end
  group_end,    // match = index of its group_begin
  scale,        // kP: number = k
  tab,          // Tn: number = n (column, from 1)
  slash,        // "/": end the record
  backslash,    // "\": the record is emitted without terminator
  literal,      // text
  data_a,       // A (has_width false) or Aw
  data_i,       // Iw.m: digits = m (1 for Iw)
  data_e,       // Ew.d: digits = d
  data_d,       // Dw.d: digits = d
  format_end,
};

struct FormatEntry {
  EntryKind kind = EntryKind::format_end;
  bool has_width = false;  // data descriptors: A has none
  FormatNumber repeat{1};  // data descriptors and group begin
  FormatNumber width;      // data descriptors
  FormatNumber digits;     // m of I, d of E and D
  FormatNumber number;     // k of kP, n of Tn
  std::int32_t match = -1; // the other end of a group
  bool inert = false;      // group end: its body only opens groups of constant count and
                           // sets constant scale factors, so one trip does all that its
                           // repetitions would
  std::string text;        // literal

  bool is_data() const { return kind >= EntryKind::data_a && kind <= EntryKind::data_d; }
};

class FormatProgram {
 public:
  static FormatProgram parse(std::string_view text);

  bool valid() const { return valid_; }
  const std::vector<FormatEntry>& entries() const { return entries_; }
  // Number of variable format expressions (<...>), bound in order of appearance.
  int variable_count() const { return variable_count_; }
  // Whether the part repeated at format reversion (from the last group opened
  // at the outermost level, or the whole list) holds a data edit descriptor.
  bool reversion_has_data() const { return reversion_has_data_; }

 private:
  friend class FormatParser;
  std::vector<FormatEntry> entries_;
  bool valid_ = false;
  bool reversion_has_data_ = false;
  int variable_count_ = 0;
};

}  // namespace format
