// Internal to the platform layer: what the frame walks of the implementations
// that read line tables with libbacktrace share.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::frame_lookup {

// The file name of `path` without its directory: what follows the last of
// `separators` ("/" on a POSIX system; "\\/" on Windows, where both separate
// and names are in wide characters).
template <typename Char>
std::basic_string_view<Char> base_name(std::basic_string_view<Char> path, std::basic_string_view<Char> separators) {
  const auto last = path.find_last_of(separators);
  return last == std::basic_string_view<Char>::npos ? path : path.substr(last + 1);
}

// libbacktrace's error callback: a program counter without source levels, or
// a module without debug information, simply gives none.
inline void ignore_error(void*, const char*, int) {}

// libbacktrace's callback for backtrace_pcinfo: one source level more of the
// program counter, into the std::vector<SourceLevel> at `data`. Returns 0 so
// that the inlined levels outside it follow.
inline int collect_level(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  static_cast<std::vector<SourceLevel>*>(data)->push_back({file, line, function});
  return 0;
}

}  // namespace platform::frame_lookup
