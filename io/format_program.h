// Format programs: a format text such as "(/, 1pE16.7, t22, I<w>, t32, 1pE14.7)"
// parsed once into a flat list of entries that every statement using it walks.
//
// A text that breaks the notation gives a program marked invalid; the first
// statement that uses it reports error 62 on its unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace io {

struct FormatEntry;  // defined with the walk

class FormatProgram {
 public:
  static FormatProgram parse(std::string_view text);
  bool valid() const { return valid_; }
  const std::vector<FormatEntry>& entries() const { return entries_; }
  // Number of variable format expressions (<...>), bound in order of appearance.
  int variable_count() const { return variable_count_; }

 private:
  std::vector<FormatEntry> entries_;
  bool valid_ = false;
  int variable_count_ = 0;
};

}  // namespace io
