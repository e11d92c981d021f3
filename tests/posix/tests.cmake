# The tests of the POSIX build (Linux): every test of every folder, with the
# machine's GoogleTest; the platform layer's contract with tests/platform/posix/'s
# setup; and the build files as a newcomer meets them.
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)

file(GLOB ULP_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
add_library(ulp_test_support STATIC ${ULP_TEST_SUPPORT})
target_include_directories(ulp_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ulp_test_support PUBLIC ulp_core GTest::gtest quadmath util)
# clang does not search gcc's own header directory, where quadmath.h lives;
# look there last so that clang's own headers still win.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE GCC_HEADERS OUTPUT_STRIP_TRAILING_WHITESPACE)
  target_compile_options(ulp_test_support PUBLIC -idirafter ${GCC_HEADERS})
endif()

# Each test lies in the folder of what it tests (quad/, decimal/, ...;
# program/ for the tests that run the built programs). The folders of the
# other systems' own tests (those with a tests.cmake) are theirs, and
# platform/ holds the contract test, built below with this system's setup.
file(GLOB ULP_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/*_test.cpp)
file(GLOB ULP_SYSTEM_SETUPS ${CMAKE_CURRENT_SOURCE_DIR}/*/tests.cmake)
foreach(setup ${ULP_SYSTEM_SETUPS})
  get_filename_component(folder ${setup} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  if(NOT folder STREQUAL ULP_SYSTEM)
    list(FILTER ULP_TESTS EXCLUDE REGEX "/tests/${folder}/")
  endif()
endforeach()
list(FILTER ULP_TESTS EXCLUDE REGEX "/tests/platform/")
foreach(test_source ${ULP_TESTS})
  get_filename_component(test_name ${test_source} NAME_WE)
  ulp_system_test(${test_name} ${test_source})
endforeach()

# Every binary32 value checked: the checks, and the long run of `make exhaustive`.
include(exhaustive/exhaustive.cmake)

# The platform layer's contract, the same test on every system, with the
# setup of this system's own.
ulp_system_test(platform_contract_test platform/platform_contract_test.cpp platform/disk_files.cpp
                platform/posix/system_setup.cpp)

# Libraries that tests of program/ preload into the program, built beside the
# tests without the sanitizers, which need nothing of them:
#  - refusing_terminal: its terminal refuses one read or write as a terminal
#    does just before its hang-up is visible;
#  - late_signal_thread: its signal thread comes back to its wait late.
function(ulp_preloaded_library name test)
  add_library(${name} SHARED program/${name}.c)
  target_link_libraries(${name} PRIVATE dl)
  target_compile_options(${name} PRIVATE -fno-sanitize=all)
  target_link_options(${name} PRIVATE -fno-sanitize=all)
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(${test} ${name})
endfunction()
ulp_preloaded_library(refusing_terminal runtime_program_test)
ulp_preloaded_library(late_signal_thread progress_test)

# The status line's pure parts (the text a width takes, the bytes that take
# it back), checked on the tests' model of a terminal.
ulp_system_test(status_line_test platform/status_line_test.cpp)

# The build files as a newcomer meets them: the presets' generator, and what
# `make run` says before the program starts (with a stand-in for cmake).
add_test(NAME build_files COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/build_files_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(build_files PROPERTIES TIMEOUT 120)
