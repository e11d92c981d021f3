# The tests of the web build, under Node.js (the emulator of the emscripten
# toolchain): the portable unit tests, the platform layer's contract test (the
# same as on Linux and Windows, with tests/platform/web/'s setup) and the web
# platform's own test, compiled with emscripten; and the page end to end in
# Debian's chromium. GoogleTest is
# built here from the sources of Debian's googletest package.
set(ULP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ULP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The binary128 oracle: long double, which is binary128 in WebAssembly.
add_library(ulp_test_support STATIC support/real_oracle.cpp support/paths.cpp web/quadmath/quadmath.cpp)
target_include_directories(ulp_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/web/quadmath)
# Every test sees it, and std::bit_cast, without including them.
target_compile_options(ulp_test_support PUBLIC "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/web/quadmath/quadmath.h"
  "SHELL:-include ${PROJECT_SOURCE_DIR}/quad/bit_cast.h")
target_link_libraries(ulp_test_support PUBLIC ulp_core GTest::gtest)
# Test programs run as Node.js processes, with the real file system and the
# process's environment.
target_link_options(ulp_test_support INTERFACE -sENVIRONMENT=node -sNODERAWFS -sWASM_ASYNC_COMPILATION=0
  -sEXIT_RUNTIME "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/node_environment.js")

# The portable tests (tests/CMakeLists.txt), but for these:
set(ULP_LINUX_ONLY_TESTS
  decimal_corpus_test    # takes minutes under Node.js; the same conversion is checked here by decimal_to_binary_test
  diagnostics_test       # the ends of a run, in a forked child with its streams on pipes
  runtime_startup_test   # the x87 control word and POSIX signals, which WebAssembly has not
  runtime_traceback_test # a walk of the native stack (the web traceback: web_program)
)
# The binary128 oracle here is the toolchain's own long double (compiler-rt
# and the C library), which is wrong in the last bit of some products and
# prints some values as zero: the cases that need it bit for bit stay with the
# Linux build, which checks the same code against libquadmath (the random
# digits over the whole range too, which take minutes here).
set(ULP_TEST_FILTER_binary128_test
    "-Binary128.ArithmeticAgreesWithTheOracleBitForBit:NearTies.MultiplicationWithTheLowestBitAtEveryPlace")
set(ULP_TEST_FILTER_edit_exactness_test "-EditExactness.Binary128*:EditExactness.AnyDigitCount")
set(ULP_TEST_FILTER_decimal_to_binary_exactness_test "-Exactness/2.*")
# Two of the scale-factor cases end in an abort under Node.js with binary128
# (the oracle's long double printing); the Linux and Windows builds check them
# against libquadmath.
set(ULP_TEST_FILTER_edit_scale_factor_test
    "-ScaleFactors/2.RandomValuesZerosAndTheExtremes:ScaleFactors/2.CarriesAcrossTheExponentForms")
ulp_portable_tests()

# The platform layer's contract, the same test on every system, with the
# setup of this system's own.
ulp_system_test(platform_contract_test platform/platform_contract_test.cpp platform/web/system_setup.cpp)

# What only the web platform layer has (the cap on the files, the names in
# the one directory, the frames of the module), under Node.js.
ulp_system_test(web_platform_test ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp)

# The program under Node.js, and the page in Debian's chromium (playwright-core
# and axe-core from web/package-lock.json): the site must be built (the site
# target). The browser tests run one at a time (they measure the page's
# long tasks and its memory), and keep their screenshots in screenshots/.
find_program(ULP_NODE node REQUIRED)
add_test(NAME web_program COMMAND ${ULP_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/program_test.js)
set_tests_properties(web_program PROPERTIES TIMEOUT 300 ENVIRONMENT "ULP_WEB_MODULE=${PROJECT_BINARY_DIR}/site/ulp.js")
foreach(browser_test e2e page figures)
  add_test(NAME web_${browser_test} COMMAND ${ULP_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/${browser_test}_test.js)
  set_tests_properties(web_${browser_test} PROPERTIES TIMEOUT 900 RUN_SERIAL ON
    ENVIRONMENT "ULP_WEB_SITE=${PROJECT_BINARY_DIR}/site;ULP_WEB_SCREENSHOTS=${PROJECT_BINARY_DIR}/screenshots")
endforeach()
