// The frames of the current thread on Windows: the walk unwinds with the
// image's own unwind tables (RtlLookupFunctionEntry, RtlVirtualUnwind), from
// a context that RtlCaptureContext takes, or from the faulting instruction
// when a processor fault is reported (faults.cpp). The module of a program
// counter comes from GetModuleHandleEx and GetModuleFileNameW; its source
// levels from the executable's DWARF line information through gcc's
// libbacktrace (built from the gcc source: cmake/libbacktrace.cmake), which
// opens the executable by its name in any script and at any length through
// ulp_backtrace_open. The loader may have moved the executable from its
// preferred base (ASLR): its program counters are moved back by the load
// offset before the lookup.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include <backtrace.h>

#include "platform/frame_lookup.h"
#include "platform/platform.h"
#include "platform/windows/handles.h"
#include "platform/windows/image.h"
#include "platform/windows/long_names.h"
#include "platform/windows/text.h"

// What our copy of libbacktrace calls in place of open() (the build renames
// its call): `name` is in UTF-8, as lookup_state gives it.
extern "C" int ulp_backtrace_open(const char* name, int flags, ...) {
  using namespace platform::windows;
  const std::wstring wide = file_system_name(to_wide(name, CP_UTF8));
  if (wide.empty()) {
    errno = ENOENT;
    return -1;
  }
  return _wopen(wide.c_str(), flags);
}

namespace platform {

namespace {

// The libbacktrace state, which caches the debug information once read. It
// reads the executable's own file, named as the system names it (in UTF-8
// here), whose addresses are those of the image at its preferred base.
backtrace_state* debug_info = nullptr;
std::uintptr_t executable_offset = 0;
std::once_flag debug_info_once;
std::string executable_name;

backtrace_state* lookup_state() {
  std::call_once(debug_info_once, [] {
    executable_name = windows::from_wide(windows::module_file_name(nullptr), CP_UTF8);
    if (executable_name.empty()) return;
    executable_offset = windows::load_offset(GetModuleHandleW(nullptr));
    debug_info = backtrace_create_state(executable_name.c_str(), 1, frame_lookup::ignore_error, nullptr);
  });
  return debug_info;
}

// The file name of `module`, without its directory, in the program's text.
std::string module_name(HMODULE module) {
  const std::wstring path = windows::module_file_name(module);
  return windows::from_wide(frame_lookup::base_name<wchar_t>(path, L"\\/"));
}

// One step outward: the caller's context from the callee's. False when the
// unwind tables give no way on.
bool unwind(CONTEXT& context, bool innermost) {
  DWORD64 image_base = 0;
  PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
  if (function == nullptr) {
    // A leaf routine has no unwind entry: its return address lies on top of
    // the stack. Only the innermost frame can be one.
    if (!innermost) return false;
    MEMORY_BASIC_INFORMATION stack{};
    if (VirtualQuery(reinterpret_cast<void*>(context.Rsp), &stack, sizeof stack) == 0 || stack.State != MEM_COMMIT)
      return false;
    context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
    context.Rsp += 8;
    return true;
  }
  void* handler_data = nullptr;
  DWORD64 establisher_frame = 0;
  RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                   &establisher_frame, nullptr);
  return true;
}

}  // namespace

void prepare_frame_lookup() { lookup_state(); }

bool walk_frames(FrameVisitor visit, void* data, bool (*wants_levels)(std::string_view module)) {
  CONTEXT context{};
  // The first frame's program counter is where it stands (a faulting
  // instruction), not a return address.
  bool exact_pc = false;
  const CONTEXT* const fault = fault_context;
  if (fault != nullptr && fault_reporting_thread == GetCurrentThreadId()) {
    context = *fault;
    exact_pc = true;
  } else {
    RtlCaptureContext(&context);
  }
  const HMODULE executable = GetModuleHandleW(nullptr);
  backtrace_state* const state = lookup_state();

  constexpr int frame_limit = 100000;
  for (int frames = 0; frames < frame_limit; ++frames) {
    const std::uintptr_t pc = context.Rip;
    if (pc == 0) return true;  // the return address of the outermost frame
    const std::uintptr_t lookup_pc = exact_pc ? pc : pc - 1;

    Frame frame;
    frame.pc = pc;
    frame.module = "Unknown";
    HMODULE module = nullptr;
    std::string name;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(lookup_pc), &module)) {
      name = module_name(module);
      if (!name.empty()) frame.module = name;
    }

    std::vector<SourceLevel> levels;
    if (state != nullptr && module == executable && (wants_levels == nullptr || wants_levels(frame.module)))
      backtrace_pcinfo(state, lookup_pc - executable_offset, frame_lookup::collect_level, frame_lookup::ignore_error,
                       &levels);
    frame.levels = levels;
    if (!visit(frame, data)) return true;

    const DWORD64 stack_before = context.Rsp;
    if (!unwind(context, frames == 0)) return false;
    // The stack grows down: a caller's frame lies above its callee's.
    if (context.Rip != 0 && context.Rsp <= stack_before) return false;
    exact_pc = false;
  }
  return false;
}

}  // namespace platform
