// OPEN of the results unit with status "unknown".
//
// The name: its first 256 characters, leading blanks and trailing blanks and
// zero bytes dropped, shown in diagnostics in its absolute form when that has
// at most 256 characters. A name with a component of more than 255
// characters is malformed on every system, before any open. The file is
// created when missing and kept when present; the cut after the first record
// (io/unit.cpp) replaces an earlier content. A unit opened read-only by a
// fallback fails at its first write.
#include <string>
#include <string_view>

#include "io/statements.h"
#include "decimal/ascii.h"
#include "io/unit.h"
#include "platform/platform.h"
#include "rt/messages.h"

namespace io {

namespace {

constexpr std::size_t name_limit = 256;
// The longest name of one directory or file that file systems take.
constexpr std::size_t component_limit = 255;

std::string prepare_name(std::string_view value) {
  value = value.substr(0, name_limit);
  const auto first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  value.remove_prefix(first);
  const auto last = value.find_last_not_of(std::string_view(" \0", 2));
  return std::string(value.substr(0, last + 1));
}

// Whether a component of `name` (what lies between separators: a slash, or
// a backslash, which separates on Windows) is longer than any file system
// takes. Every system then refuses the name alike. Where a backslash is an
// ordinary character, a component that holds one may still be too long for
// the system, which says so itself, with the same answer.
bool has_too_long_component(std::string_view name) {
  std::size_t length = 0;
  for (const char c : name) {
    length = c == '/' || c == '\\' ? 0 : length + 1;
    if (length > component_limit) return true;
  }
  return false;
}

// The message of an open that failed, and whether the platform's own text
// for it is worth showing.
struct OpenMessage {
  rt::MessageNumber number;
  bool show_platform_error;
};

OpenMessage message_of(platform::OpenFailure failure) {
  using enum platform::OpenFailure;
  switch (failure) {
    case not_found:
      return {rt::file_not_found, false};
    case access_denied:
      return {rt::permission_denied, false};
    case bad_name:
      return {rt::file_name_error, false};
    case no_device:
      return {rt::no_such_device, false};
    case too_many_files:
      return {rt::open_failure, false};
    case none:
    case other:
      break;
  }
  return {rt::open_failure, true};
}

}  // namespace

void open_unit(std::int32_t unit_number, std::string_view file_name, std::string_view status) {
  const std::string name = prepare_name(file_name);
  const std::string absolute = name.empty() ? std::string{} : platform::absolute_name(name);
  Unit failed;
  failed.number = unit_number;
  failed.name = !absolute.empty() && absolute.size() <= name_limit ? absolute : name;

  // The only status this program passes; any other word is refused.
  if (!decimal::equal_ignoring_case(decimal::trim_trailing_blanks(status), "unknown")) report_failure(failed, rt::open_failure);
  if (name.empty() || has_too_long_component(name)) report_failure(failed, rt::file_name_error);

  const platform::OpenResult opened = platform::open_results_file(name);
  if (opened.failure != platform::OpenFailure::none) {
    const OpenMessage message = message_of(opened.failure);
    if (message.show_platform_error) failed.platform_error = opened.error;
    report_failure(failed, message.number);
  }
  Unit& unit = connect_unit(unit_number, failed.name, opened.handle, false);
  unit.read_only = opened.read_only;
  unit.truncation_pending = unit.disk_file;
}

}  // namespace io
