# Every binary32 value through the row and the reader: the checks, and the
# long run that `make exhaustive` starts (built here, never run by CTest). The
# sample of it, binary32_sample_test, is one of the folder's tests, linked with
# the checks (ULP_TEST_LINKS_exhaustive).
add_library(ulp_binary32_checks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/blocks.cpp ${CMAKE_CURRENT_LIST_DIR}/check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oracle_row.cpp ${CMAKE_CURRENT_LIST_DIR}/program_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_row.cpp ${CMAKE_CURRENT_LIST_DIR}/read_cases.cpp)
target_include_directories(ulp_binary32_checks PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ulp_binary32_checks PUBLIC ulp_core)

find_package(Threads REQUIRED)
add_executable(binary32_exhaustive ${CMAKE_CURRENT_LIST_DIR}/binary32_exhaustive.cpp)
target_link_libraries(binary32_exhaustive PRIVATE ulp_binary32_checks Threads::Threads)

