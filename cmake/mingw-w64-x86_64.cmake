# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads flavour, which offers std::thread and std::mutex). The tests and the
# program run under wine through CMAKE_CROSSCOMPILING_EMULATOR, set by the
# top-level list.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ULP_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ULP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ULP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ULP_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ULP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: the C and C++ runtimes and the threads
# library linked in, nothing to install beside ulp.exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
