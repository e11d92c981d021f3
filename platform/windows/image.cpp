// The load offset of a module: its base from the loader minus the preferred
// base in the PE header of its file.
#include "platform/windows/image.h"

#include <cstring>

#include "platform/windows/long_names.h"

namespace platform::windows {

namespace {

// The preferred base in the PE header at the start of a file; 0 when the
// bytes are not the header of a 64-bit image.
std::uintptr_t preferred_base(const unsigned char* bytes, std::size_t size) {
  IMAGE_DOS_HEADER dos;
  if (size < sizeof dos) return 0;
  std::memcpy(&dos, bytes, sizeof dos);
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return 0;
  const std::size_t at = static_cast<std::size_t>(dos.e_lfanew);
  IMAGE_NT_HEADERS64 nt;
  if (at > size || size - at < sizeof nt) return 0;
  std::memcpy(&nt, bytes + at, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return 0;
  return static_cast<std::uintptr_t>(nt.OptionalHeader.ImageBase);
}

}  // namespace

// A name the buffer cuts is given cut, with the buffer's whole length: the
// buffer grows until the name fits (names reach 32767 characters).
std::wstring module_file_name(HMODULE module) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    if (name.size() > 32768) return {};
    name.resize(name.size() * 2);
  }
}

std::uintptr_t load_offset(HMODULE module) {
  const std::wstring name = module_file_name(module);
  if (name.empty()) return 0;
  const HANDLE file = CreateFileW(file_system_name(name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // The headers lie within the first page of the file.
  unsigned char header[4096];
  DWORD got = 0;
  const bool read = ReadFile(file, header, sizeof header, &got, nullptr) != 0;
  CloseHandle(file);
  const std::uintptr_t preferred = read ? preferred_base(header, got) : 0;
  if (preferred == 0) return 0;
  return reinterpret_cast<std::uintptr_t>(module) - preferred;
}

}  // namespace platform::windows
