# gcc's libbacktrace for the Windows build: the mingw-w64 toolchain ships none,
# so its C files are taken from the gcc source that Debian's gcc-12-source
# package installs and built here as a small static library, with a config.h
# of our own (cmake/libbacktrace/). Only libbacktrace/ and the few headers of
# include/ that it needs are extracted, once, into the build tree.
#
# Offers the target ulp_libbacktrace (backtrace.h on its include path).
set(ULP_GCC_SOURCE_TARBALL "" CACHE FILEPATH "gcc source tarball (Debian: gcc-12-source)")
if(NOT ULP_GCC_SOURCE_TARBALL)
  file(GLOB ULP_GCC_TARBALLS /usr/src/gcc-12/gcc-*.tar.xz)
  list(FILTER ULP_GCC_TARBALLS INCLUDE REGEX "/gcc-[0-9.]+(-dfsg)?\\.tar\\.xz$")
  list(SORT ULP_GCC_TARBALLS)
  list(POP_BACK ULP_GCC_TARBALLS ULP_GCC_SOURCE_TARBALL)
endif()
if(NOT ULP_GCC_SOURCE_TARBALL OR NOT EXISTS "${ULP_GCC_SOURCE_TARBALL}")
  message(FATAL_ERROR "the gcc source is missing: install gcc-12-source (scripts/setup.sh)")
endif()

set(ULP_GCC_SOURCE_DIR ${CMAKE_BINARY_DIR}/gcc-source)
set(ULP_LIBBACKTRACE_DIR ${ULP_GCC_SOURCE_DIR}/libbacktrace)
if(NOT EXISTS ${ULP_LIBBACKTRACE_DIR}/pecoff.c)
  message(STATUS "Extracting libbacktrace from ${ULP_GCC_SOURCE_TARBALL}")
  file(MAKE_DIRECTORY ${ULP_GCC_SOURCE_DIR})
  execute_process(
    COMMAND tar -xf ${ULP_GCC_SOURCE_TARBALL} --strip-components=1 --wildcards --no-wildcards-match-slash
            "gcc-*/libbacktrace/*" "gcc-*/include/*"
    WORKING_DIRECTORY ${ULP_GCC_SOURCE_DIR}
    RESULT_VARIABLE ULP_TAR_RESULT)
  if(NOT ULP_TAR_RESULT EQUAL 0 OR NOT EXISTS ${ULP_LIBBACKTRACE_DIR}/pecoff.c)
    file(REMOVE_RECURSE ${ULP_GCC_SOURCE_DIR})
    message(FATAL_ERROR "could not extract libbacktrace from ${ULP_GCC_SOURCE_TARBALL}")
  endif()
endif()

# The lookup of source lines only: no unwinding (the platform layer walks the
# frames itself), PE/COFF debug information, files read with read(), malloc.
add_library(ulp_libbacktrace STATIC
  ${ULP_LIBBACKTRACE_DIR}/atomic.c ${ULP_LIBBACKTRACE_DIR}/dwarf.c ${ULP_LIBBACKTRACE_DIR}/fileline.c
  ${ULP_LIBBACKTRACE_DIR}/pecoff.c ${ULP_LIBBACKTRACE_DIR}/posix.c ${ULP_LIBBACKTRACE_DIR}/print.c
  ${ULP_LIBBACKTRACE_DIR}/sort.c ${ULP_LIBBACKTRACE_DIR}/state.c ${ULP_LIBBACKTRACE_DIR}/read.c
  ${ULP_LIBBACKTRACE_DIR}/alloc.c)
# Our configuration comes first; gstdint.h is the one header of it that users
# of backtrace.h see.
target_include_directories(ulp_libbacktrace
  PRIVATE ${ULP_GCC_SOURCE_DIR}/include
  PUBLIC ${CMAKE_CURRENT_LIST_DIR}/libbacktrace ${ULP_LIBBACKTRACE_DIR})
# The executable is opened by its name in any script and at any length: the
# one call of open() goes to the platform layer (platform/windows/frames.cpp).
set_source_files_properties(${ULP_LIBBACKTRACE_DIR}/posix.c PROPERTIES COMPILE_DEFINITIONS "open=ulp_backtrace_open")
# Third-party code: built as its authors build it, without our warnings.
target_compile_options(ulp_libbacktrace PRIVATE -w -funwind-tables)
set_target_properties(ulp_libbacktrace PROPERTIES C_STANDARD 11 C_EXTENSIONS ON)
