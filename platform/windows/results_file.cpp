// Opening the results file on Windows: CreateFile with a share mode that lets
// others read the file but neither write nor delete it while it is open. A
// second writer meets a sharing violation and takes the read-only fallback.
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace platform {

namespace {

HANDLE open_file(const std::string& name, DWORD access, DWORD share) {
  return CreateFileA(name.c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  char buffer[MAX_PATH + 1];
  const DWORD length = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  if (length != 0 && length < sizeof buffer) return std::string(buffer, length);
  if (length == 0) return {};
  std::string longer(length, '\0');
  const DWORD again = GetFullPathNameA(name.c_str(), length, longer.data(), nullptr);
  if (again == 0 || again >= length) return {};
  longer.resize(again);
  return longer;
}

OpenResult open_results_file(const std::string& name) {
  OpenResult result;
  // A zero byte inside the name cannot reach the file system.
  if (name.find('\0') != std::string::npos) {
    result.failure = OpenFailure::bad_name;
    return result;
  }
  HANDLE file = open_file(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (file == INVALID_HANDLE_VALUE && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)) {
    file = open_file(name, GENERIC_READ, FILE_SHARE_READ);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    result.read_only = true;
  }
  if (file == INVALID_HANDLE_VALUE && error == ERROR_SHARING_VIOLATION) {
    // Another writer holds the file: read it only, and let it write.
    file = open_file(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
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

}  // namespace platform
