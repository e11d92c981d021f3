// The lines of a report on the standard error stream, as the tests expect
// them: the traceback block's header line and the diagnostic line of an I/O
// failure ("velmar: severe (N): text, unit U, file F"). The stream writes
// every line feed of the block as CR LF; the diagnostic line itself ends in
// CR CR LF.
#pragma once

#include <string>
#include <string_view>

namespace test {

// The header line of a traceback block, without its line end.
inline constexpr std::string_view traceback_header_line =
    "Image              PC        Routine            Line        Source             ";

// The header line as the error stream carries it (ended by CR LF).
inline std::string traceback_header() { return std::string(traceback_header_line) + "\r\n"; }

// The first line of a report, without its line end (CR or LF).
inline std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// A severe diagnostic about a unit, without its line end.
inline std::string severe_line(int number, std::string_view text, int unit, std::string_view file) {
  return "velmar: severe (" + std::to_string(number) + "): " + std::string(text) + ", unit " + std::to_string(unit) +
         ", file " + std::string(file);
}

}  // namespace test
