// Internal to the platform layer: the joining of a file name onto a
// directory that the systems whose names are separated by '/' share.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform::path_names {

// What a ".." component does: where directories may be symbolic links it
// stays in the path (the system resolves it); where they cannot be, it takes
// the path up one level (from the root, to the root).
enum class DotDot { keep, go_up };

// `directory` (absolute, or empty for the root) followed by the components
// of `name`, each after one '/': empty and "." components are dropped. The
// root alone is "/".
inline std::string joined(std::string directory, std::string_view name, DotDot dot_dot) {
  std::string path = std::move(directory);
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view component = name.substr(0, slash);
    name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == ".." && dot_dot == DotDot::go_up) {
      path.erase(path.empty() ? 0 : path.rfind('/'));
      continue;
    }
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(component);
  }
  return path.empty() ? "/" : path;
}

}  // namespace platform::path_names
