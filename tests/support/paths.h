// Where the tests find what they use, looked up when they run (nothing is
// compiled in): the built programs, the project's own files (golden files,
// sources) and what the build put beside the tests (the decimal corpus).
// CTest sets ULP_SOURCE_DIR for every test; ULP_PROGRAM and ULP_PLOT_PROGRAM
// may name the programs. Otherwise a test finds the programs in its build
// tree and the project above it.
#pragma once

#include <string>

namespace test {

// The built program, as a path that exec accepts.
const char* program();

// The built companion ulp-plot (ULP_PLOT_PROGRAM, or <build>/plot/ulp-plot).
const char* plot_program();

// A file or folder of the project, from a path relative to its root
// ("tests/golden/worked_example.rez").
std::string project_path(const std::string& relative);

// A file the build put beside the test programs (the unpacked decimal corpus:
// "data/parse-number-fxx/").
std::string build_path(const std::string& relative);

// The bytes of a file of the project (empty when it cannot be read).
std::string project_file(const std::string& relative);

}  // namespace test
