// Start-up and finish of a run: the floating-point environment, the
// console-event thread, the diagnostic context; finish closes every unit.
#pragma once

namespace rt {

// Idempotent: the first call does the work, later calls return at once.
// Resets errno, sets the floating-point environment (rt/fp_environment.h),
// creates the diagnostic context of the traceback, notes the calling thread
// as the thread of the program's statements, and blocks the console
// event signals before starting the thread that takes them. Call it first
// from static initialization, before any other thread exists.
void start_run();

// Records the command line. Nothing in the program reads it.
void record_arguments(int argc, const char* const* argv);

// Closes every unit; returns the exit status of a normal end (0).
int finish_run();

}  // namespace rt
