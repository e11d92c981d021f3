#include "rt/startup.h"

namespace rt {

// Placeholder until start-up lands.
void start_run() {}
int finish_run() { return 0; }

}  // namespace rt
