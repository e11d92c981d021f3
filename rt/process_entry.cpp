// Process entry: start-up, the main program, the normal finish.
// Command-line arguments are accepted and ignored.
#include "rt/startup.h"
#include "tabulation/main-ULP-2.h"

int main() {
  rt::start_run();
  MAIN_ULP();
  return rt::finish_run();
}
