# The tests of the Windows build, run under wine (the emulator of the
# top-level list). GoogleTest is built here from the sources that Debian's
# googletest package installs, with the cross compiler; gmock is not needed.
#
# The portable tests are built, and the Windows platform test; the Linux build
# runs the program end to end under wine (windows_e2e_test, built natively).
set(ULP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ULP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(ulp_test_support STATIC support/real_oracle.cpp support/paths.cpp)
target_include_directories(ulp_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ulp_test_support PUBLIC ulp_core GTest::gtest quadmath)

# Every test program tells the runner under wine that it has started
# (cmake/wine-run.sh --test-run).
set(ULP_TEST_PROGRAM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/support/started.cpp)

# The portable tests (tests/CMakeLists.txt), but for these, which need what
# only the Linux build has:
set(ULP_LINUX_ONLY_TESTS
  diagnostics_test       # the ends of a run, in a forked child with its streams on pipes
  runtime_startup_test   # the POSIX signal mask start-up leaves (its control state: windows_platform_test)
)
# mingw's strtoflt128, the binary128 oracle, is wrong for some inputs near
# 1e-4941, which the random digits of this one case reach: the Linux build
# checks the binary128 conversion over the whole range.
set(ULP_TEST_FILTER_decimal_to_binary_exactness_test "-Exactness/2.RandomDigitsOverTheWholeRange")
# GoogleTest's regular expressions on Windows have no bracket expressions,
# which the fault case's pattern uses: the faults are checked by the platform
# test below.
set(ULP_TEST_FILTER_runtime_traceback_test "-Faults.EachFaultIsASevereDiagnosticNamingIt")
ulp_portable_tests()

# The platform layer's contract, the same test on every system, with the
# setup of this system's own.
ulp_system_test(platform_contract_test platform/platform_contract_test.cpp platform/disk_files.cpp
                platform/windows/system_setup.cpp)

# The Windows platform layer itself (a main of its own: it is also the child
# process of its tests of console events and faults).
ulp_system_test(windows_platform_test ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp)

# The runner of the test programs under wine itself (a script, run natively).
add_test(NAME WineRun.AProgramThatWineFailedToStartIsStartedAgain
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_run_test.sh ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh
                 ${PROJECT_BINARY_DIR}/wineprefix $<TARGET_FILE:windows_platform_test>)

# The program end to end under wine, driven by a native test program (a
# project of its own, built with the host's compiler).
include(ExternalProject)
set(ULP_E2E_DIR ${CMAKE_BINARY_DIR}/windows-e2e)
ExternalProject_Add(windows_e2e_driver
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/e2e
  BINARY_DIR ${ULP_E2E_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++
             -DULP_WINE_RUN=${PROJECT_SOURCE_DIR}/cmake/wine-run.sh
             -DULP_WINE_SERVER=${PROJECT_SOURCE_DIR}/cmake/wine-server.sh
             -DULP_WINE_PREFIX=${PROJECT_BINARY_DIR}/wineprefix
             -DULP_WINDOWS_PROGRAM=$<TARGET_FILE:ulp>
             -DULP_WINDOWS_PLATFORM_TEST=$<TARGET_FILE:windows_platform_test>
             -DULP_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
add_dependencies(windows_e2e_driver ulp windows_platform_test)
foreach(suite Dialog Failures Console Image)
  add_test(NAME windows_e2e.${suite} COMMAND ${ULP_E2E_DIR}/windows_e2e_test --gtest_filter=${suite}*)
  set_tests_properties(windows_e2e.${suite} PROPERTIES TIMEOUT 600 ENVIRONMENT "ULP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endforeach()
