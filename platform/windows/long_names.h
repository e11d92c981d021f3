// Internal to the Windows implementation: file names of any length. The
// system's file functions take a name of fewer than MAX_PATH (260)
// characters as it is; a longer one only in its long form, the full name
// after \\?\ (unless the program declares itself long-path aware and the
// system allows it, on Windows 10 and later).
#pragma once

#include <string>
#include <string_view>

namespace platform::windows {

// `name` resolved against the current directory (GetFullPathNameW: the
// separators made backslashes, "." and ".." taken out); empty when that fails.
std::wstring full_path(const std::wstring& name);

// A full name (as full_path gives it) in the form the wide file functions
// take at any length: itself while shorter than MAX_PATH, or when it is in a
// long or device form already (\\?\, \\.\) or not a full name at all;
// otherwise \\?\ before a drive's name, \\?\UNC\ in place of the \\ of a
// network name.
std::wstring long_name_form(std::wstring_view full);

// The name under which the file functions find `name` (in wide characters),
// whatever the length of its full name.
std::wstring file_system_name(const std::wstring& name);

}  // namespace platform::windows
