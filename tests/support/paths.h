// Where the tests find what they use, looked up when they run (nothing is
// compiled in): the built program and the project's own files (golden files,
// the decimal corpus, sources). CTest sets ULP_PROGRAM and ULP_SOURCE_DIR for
// every test; run by hand, a test finds the program beside its build tree and
// the project above it.
#pragma once

#include <string>

namespace test {

// The built program, as a path that exec accepts.
const char* program();

// A file or folder of the project, from a path relative to its root
// ("tests/golden/worked_example.rez").
std::string project_path(const std::string& relative);

}  // namespace test
