// The sign that a test program has started under wine: when the runner
// (cmake/wine-run.sh --test-run) names a file in ULP_TEST_STARTED, the
// program creates it before its main. A run that ends in failure without it
// never reached the program: the emulator failed to start it, and the runner
// starts it again. The program's standard output is then unbuffered, so that
// what it has printed is seen even when it ends abruptly.
#include <cstdio>
#include <cstdlib>

namespace {

bool mark_started() {
  const char* path = std::getenv("ULP_TEST_STARTED");
  if (path == nullptr || *path == '\0') return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::fclose(file);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return true;
}

[[maybe_unused]] const bool started = mark_started();

}  // namespace
