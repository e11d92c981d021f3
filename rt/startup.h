// Start-up and finish of a run: the floating-point environment, the
// console-event thread, the console units; finish closes every unit.
#pragma once

namespace rt {

// Idempotent: the first call does the work, later calls return at once.
void start_run();

// Closes every unit; returns the exit status of a normal end (0).
int finish_run();

}  // namespace rt
