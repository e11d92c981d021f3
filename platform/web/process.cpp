// The end of the process in the page: the host is told the status at once,
// then handed the results files, then the run is over.
#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/memory_files.h"

namespace platform {

void exit_process(int status) {
  web::host_run_ends(status);
  web::hand_over_open_files();
  web::host_exit(status);
}

// One thread: no other can be ending the run; the run ends here.
void sleep_forever() { exit_process(0); }

}  // namespace platform
