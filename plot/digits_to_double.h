// A double from the digits of a checked decimal text ("d.ddd"), correctly
// rounded: std::from_chars, or where the standard library deletes its
// floating-point form (the libc++ of the WebAssembly toolchain) the C
// library's strtod, which rounds correctly there too.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

#if defined(__EMSCRIPTEN__)
#include <cstdlib>
#endif

namespace plot {

inline bool decimal_to_double(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
  const std::string text(first, last);
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
#else
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
#endif
}

}  // namespace plot
