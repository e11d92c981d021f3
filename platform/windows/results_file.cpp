// Opening the results file on Windows: CreateFile with a share mode that lets
// others read the file but neither write nor delete it while it is open. A
// second writer meets a sharing violation and takes the read-only fallback.
// Names are opened by their characters (the wide functions), at any length
// (long_names.h), from the program's text (text.h).
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/handles.h"
#include "platform/windows/long_names.h"
#include "platform/windows/text.h"

namespace platform {

namespace {

HANDLE open_file(const std::wstring& name, DWORD access, DWORD share) {
  return CreateFileW(name.c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

OpenFailure classify(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return OpenFailure::not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return OpenFailure::access_denied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return OpenFailure::bad_name;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return OpenFailure::no_device;
    case ERROR_TOO_MANY_OPEN_FILES:
      return OpenFailure::too_many_files;
    default:
      return OpenFailure::other;
  }
}

}  // namespace

std::string absolute_name(const std::string& name) {
  const std::wstring wide = windows::to_wide(name);
  return wide.empty() ? std::string{} : windows::from_wide(windows::full_path(wide));
}

OpenResult open_results_file(const std::string& name) {
  OpenResult result;
  // A zero byte inside the name cannot reach the file system.
  if (name.find('\0') != std::string::npos) {
    result.failure = OpenFailure::bad_name;
    return result;
  }
  const std::wstring wide = windows::file_system_name(windows::to_wide(name));
  if (wide.empty()) {
    result.failure = OpenFailure::bad_name;
    return result;
  }
  HANDLE file = open_file(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (file == INVALID_HANDLE_VALUE && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)) {
    file = open_file(wide, GENERIC_READ, FILE_SHARE_READ);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    result.read_only = true;
  }
  if (file == INVALID_HANDLE_VALUE && error == ERROR_SHARING_VIOLATION) {
    // Another writer holds the file: read it only, and let it write.
    file = open_file(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    result.read_only = true;
  }
  if (file == INVALID_HANDLE_VALUE) {
    result.failure = classify(error);
    result.error = static_cast<ErrorCode>(error);
    result.read_only = false;
    return result;
  }
  result.handle = handle_value(file);
  return result;
}

// A disk's room is the system's to tell of: a full one fails the write.
void note_table_rows(std::int64_t, std::int64_t) {}

}  // namespace platform
