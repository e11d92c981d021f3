# Libraries of the platform layer that the runtime links.
find_package(Threads REQUIRED)
target_link_libraries(ulp_core PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

# The traceback's stack walk and line lookup: the toolchain's libbacktrace,
# which ships with GCC (Debian's libgcc-12-dev). A clang build uses GCC's copy:
# only its header is taken from GCC's directory (searched last, so that
# clang's own intrinsics headers keep their place).
find_program(ULP_GCC NAMES gcc-12 gcc REQUIRED)
execute_process(COMMAND ${ULP_GCC} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE ULP_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(ULP_GCC_LIBDIR "${ULP_LIBBACKTRACE}" DIRECTORY)
if(NOT EXISTS "${ULP_LIBBACKTRACE}" OR NOT EXISTS "${ULP_GCC_LIBDIR}/include/backtrace.h")
  message(FATAL_ERROR "libbacktrace not found next to ${ULP_GCC}: install libgcc-12-dev")
endif()
set_source_files_properties(${PROJECT_SOURCE_DIR}/rt/traceback.cpp PROPERTIES
  COMPILE_OPTIONS "-idirafter;${ULP_GCC_LIBDIR}/include")
target_link_libraries(ulp_core PUBLIC "${ULP_LIBBACKTRACE}")

# The traceback names the line of each statement of the program's own
# routines: keep the optimizer from merging identical calls of different
# statements into one instruction, which has no line of its own.
file(GLOB ULP_PROGRAM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tabulation/*.cpp)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set_source_files_properties(${ULP_PROGRAM_SOURCES} PROPERTIES COMPILE_OPTIONS "-mllvm;-enable-tail-merge=false")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${ULP_PROGRAM_SOURCES} PROPERTIES COMPILE_OPTIONS "-fno-crossjumping")
endif()
