// File names of any length on Windows.
#include "platform/windows/long_names.h"

#include <windows.h>

namespace platform::windows {

std::wstring full_path(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the room it asks for, its terminating zero included
  }
  return {};
}

std::wstring long_name_form(std::wstring_view full) {
  constexpr std::wstring_view long_prefix = L"\\\\?\\";
  constexpr std::wstring_view device_prefix = L"\\\\.\\";
  constexpr std::wstring_view network_prefix = L"\\\\";
  if (full.size() < MAX_PATH || full.starts_with(long_prefix) || full.starts_with(device_prefix))
    return std::wstring(full);
  if (full.starts_with(network_prefix)) return L"\\\\?\\UNC\\" + std::wstring(full.substr(network_prefix.size()));
  const bool drive = full.size() >= 3 && full[1] == L':' && full[2] == L'\\';
  if (!drive) return std::wstring(full);
  return std::wstring(long_prefix) + std::wstring(full);
}

// A name whose full name is short is left as it is: the system resolves it
// alike. One that cannot be resolved too: the open says why.
std::wstring file_system_name(const std::wstring& name) {
  const std::wstring full = full_path(name);
  if (full.empty() || full.size() < MAX_PATH) return name;
  return long_name_form(full);
}

}  // namespace platform::windows
