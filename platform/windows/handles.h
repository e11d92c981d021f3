// Internal to the Windows platform layer: the interface's handle values and
// the system's HANDLE, and what the fault handler tells the frame walk.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace platform {

inline HANDLE win_handle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
inline Handle handle_value(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

// The register state of a processor fault, set while the fault is reported on
// a thread of its own: the walk of that reporting thread starts from the
// faulting frame, so the traceback shows the frames of the thread that failed.
extern const CONTEXT* volatile fault_context;
extern volatile DWORD fault_reporting_thread;

}  // namespace platform
