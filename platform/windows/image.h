// Internal to the Windows implementation: where the loader put a module,
// against where its image asks to be. The loader may move an image that
// allows it (ASLR); its debug information names the addresses of the image at
// its preferred base.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform::windows {

// The full name of `module`'s file (the executable's for nullptr), at any
// length and in any script; empty when the system does not give it.
std::wstring module_file_name(HMODULE module);

// How far the loader moved `module` from its image's preferred base, which is
// read from the PE header of the module's file (the loaded copy of the header
// may already name the new base): an address in the module minus this is the
// address its debug information names. 0 when the file cannot be read.
std::uintptr_t load_offset(HMODULE module);

}  // namespace platform::windows
