// The end of the process on Windows.
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/console.h"

namespace platform {

// TerminateProcess ends every thread at once, the one that calls it included;
// ExitProcess, which would first let the loaded modules run their detach
// code, is only the fallback should it fail.
void exit_process(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

void sleep_forever() {
  windows::note_sleeping_forever();
  for (;;) Sleep(INFINITE);
}

}  // namespace platform
