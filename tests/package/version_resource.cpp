// What Windows shows of a program's resources, for the package tests:
//   version_resource.exe PROGRAM.exe
// prints the strings of its version resource that Explorer's Properties show
// (as KEY=VALUE lines, in the language its translation table names), then
// its application manifest as embedded.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The value of one string of the version resource, or "(none)".
std::string version_string(std::vector<char>& info, const char* key) {
  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation)
    return "(no translation table)";
  char path[128];
  std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->code_page,
                key);
  char* value = nullptr;
  if (!VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&value), &length) || length == 0) return "(none)";
  return value;
}

bool print_manifest(const char* program) {
  HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  HRSRC resource = module ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) : nullptr;
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  if (!loaded) return false;
  std::fwrite(LockResource(loaded), 1, SizeofResource(module, resource), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // the manifest's bytes as they are
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeA(argv[1], &ignored));
  if (info.empty() || !GetFileVersionInfoA(argv[1], 0, static_cast<DWORD>(info.size()), info.data())) {
    std::puts("no version resource");
    return 1;
  }
  for (const char* key : {"FileDescription", "ProductName", "FileVersion", "ProductVersion"})
    std::printf("%s=%s\n", key, version_string(info, key).c_str());
  return print_manifest(argv[1]) ? 0 : 1;
}
