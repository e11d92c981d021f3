// The frames of the current thread: the walk is the unwinder's
// (_Unwind_Backtrace over the call-frame information); the source levels of a
// program counter come from the DWARF line information through the
// toolchain's libbacktrace, and the module from dladdr.
//
// A report must cost about what a short run costs. libbacktrace reads the
// debug information of every module it is shown at its first lookup: the C
// library's alone (when its debug files are installed) takes many times a
// whole run in time and memory. Only the executable holds the program's own
// routines, so our copy of libbacktrace is shown the executable alone.
#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <mutex>
#include <vector>

#include <backtrace.h>

#include "platform/frame_lookup.h"
#include "platform/platform.h"

// The unwinder's lookup of the call-frame information of a program counter.
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  void* func;
};
extern "C" const void* _Unwind_Find_FDE(const void* pc, dwarf_eh_bases* bases);

namespace {

using ModuleVisitor = int (*)(dl_phdr_info* info, std::size_t size, void* data);

struct ExecutableOnly {
  ModuleVisitor visit;
  void* data;
};

int visit_executable(dl_phdr_info* info, std::size_t size, void* data) {
  const auto& only = *static_cast<ExecutableOnly*>(data);
  // The executable is the module without a name.
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') return 0;
  return only.visit(info, size, only.data);
}

}  // namespace

// What our copy of libbacktrace calls in place of dl_iterate_phdr (the build
// renames its reference).
extern "C" int ulp_backtrace_modules(ModuleVisitor visit, void* data) {
  ExecutableOnly only{visit, data};
  return dl_iterate_phdr(visit_executable, &only);
}

namespace platform {

namespace {

// The libbacktrace state, which caches the debug information once read.
backtrace_state* debug_info = nullptr;
std::once_flag debug_info_once;

backtrace_state* lookup_state() {
  std::call_once(debug_info_once,
                 [] { debug_info = backtrace_create_state(nullptr, 1, frame_lookup::ignore_error, nullptr); });
  return debug_info;
}

struct Walk {
  FrameVisitor visit = nullptr;
  void* data = nullptr;
  bool (*wants_levels)(std::string_view module) = nullptr;
  std::size_t frames = 0;
  bool stopped = false;
  bool reached_outermost = false;
  std::uintptr_t last_lookup_pc = 0;
};

_Unwind_Reason_Code add_frame(_Unwind_Context* context, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  int before_instruction = 0;
  const std::uintptr_t pc = _Unwind_GetIPInfo(context, &before_instruction);
  if (pc == 0) {
    // The return address of the outermost frame: the walk is complete.
    walk.reached_outermost = true;
    return _URC_NORMAL_STOP;
  }
  // A return address points past the call: look up the call itself.
  const std::uintptr_t lookup_pc = before_instruction ? pc : pc - 1;
  walk.last_lookup_pc = lookup_pc;
  ++walk.frames;

  Frame frame;
  frame.pc = pc;
  frame.module = "Unknown";
  Dl_info module{};
  if (dladdr(reinterpret_cast<void*>(lookup_pc), &module) != 0 && module.dli_fname && *module.dli_fname)
    frame.module = frame_lookup::base_name<char>(module.dli_fname, "/");

  std::vector<SourceLevel> levels;
  backtrace_state* state = lookup_state();
  if (state != nullptr && (walk.wants_levels == nullptr || walk.wants_levels(frame.module)))
    backtrace_pcinfo(state, lookup_pc, frame_lookup::collect_level, frame_lookup::ignore_error, &levels);
  frame.levels = levels;

  if (!walk.visit(frame, walk.data)) {
    walk.stopped = true;
    return _URC_NORMAL_STOP;
  }
  return _URC_NO_REASON;
}

}  // namespace

void prepare_frame_lookup() { lookup_state(); }

bool walk_frames(FrameVisitor visit, void* data, bool (*wants_levels)(std::string_view module)) {
  Walk walk;
  walk.visit = visit;
  walk.data = data;
  walk.wants_levels = wants_levels;
  const _Unwind_Reason_Code end = _Unwind_Backtrace(add_frame, &walk);
  // The walk is complete when it reached a zero return address, or stopped at
  // a frame whose call-frame information marks it as the outermost; a frame
  // without that information (or a failure of the unwinder) means the trail
  // was lost.
  dwarf_eh_bases bases;
  return walk.stopped || walk.reached_outermost ||
         (end == _URC_END_OF_STACK && walk.frames > 0 &&
          _Unwind_Find_FDE(reinterpret_cast<const void*>(walk.last_lookup_pc), &bases));
}

}  // namespace platform
