// Process entry: start-up, the main program, the normal finish.
// Command-line arguments are accepted, recorded and ignored.
#include "rt/faults.h"
#include "rt/startup.h"
#include "tabulation/main-ULP-2.h"

namespace {

// Start-up runs during static initialization, before any thread but the
// main one exists; main calls it again, which then does nothing.
const bool started_early = (rt::start_run(), true);

}  // namespace

int main(int argc, char** argv) {
  rt::start_run();
  rt::record_arguments(argc, argv);
  rt::run_protected(MAIN_ULP);
  return rt::finish_run();
}
