// The stack walk is the unwinder's (_Unwind_Backtrace over the call-frame
// information); the routine, line and source file of a program counter come
// from the DWARF line information through the toolchain's libbacktrace.
#include "rt/traceback.h"

#include <dlfcn.h>
#include <unwind.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include <backtrace.h>

// The unwinder's lookup of the call-frame information of a program counter.
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  void* func;
};
extern "C" const void* _Unwind_Find_FDE(const void* pc, dwarf_eh_bases* bases);

namespace rt {

namespace {

constexpr std::size_t report_limit = 16384;  // the report is cut here anyway
constexpr std::string_view header =
    "Image              PC        Routine            Line        Source             \n";
constexpr std::string_view abnormal_end = "\nStack trace terminated abnormally.\n";
constexpr std::string_view unknown = "Unknown";

// The diagnostic context: the libbacktrace state, which caches the debug
// information of every module once read.
enum class Context { not_created, created, released };
std::atomic<Context> context_state{Context::not_created};
backtrace_state* debug_info = nullptr;
std::once_flag debug_info_once;
std::atomic<bool> producing{false};

void ignore_error(void*, const char*, int) {}

backtrace_state* context() {
  if (context_state.load() == Context::released) return nullptr;
  std::call_once(debug_info_once, [] {
    debug_info = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
    Context expected = Context::not_created;
    context_state.compare_exchange_strong(expected, Context::created);
  });
  return context_state.load() == Context::released ? nullptr : debug_info;
}

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A source file of the program's own routines.
bool is_program_source(std::string_view path) {
  return path.starts_with("tabulation/") || path.find("/tabulation/") != std::string_view::npos;
}

// The name of a routine as written in its source: the last component of a
// mangled name's nested name, the enclosing function of a local entity (a
// lambda of the main program shows as the main program). Names that are not
// mangled, or that this reading does not follow, are returned unchanged.
std::string_view source_name(std::string_view mangled) {
  if (!mangled.starts_with("_Z")) return mangled;
  std::string_view p = mangled.substr(2);
  while (p.starts_with("Z")) p.remove_prefix(1);  // local entity: name its enclosing function
  if (p.starts_with("L")) p.remove_prefix(1);     // internal linkage
  const bool nested = p.starts_with("N");
  if (nested) {
    p.remove_prefix(1);
    while (!p.empty() && (p[0] == 'r' || p[0] == 'V' || p[0] == 'K')) p.remove_prefix(1);
  }
  std::string_view last;
  while (!p.empty() && p[0] >= '0' && p[0] <= '9') {
    std::size_t length = 0;
    while (!p.empty() && p[0] >= '0' && p[0] <= '9') {
      length = length * 10 + static_cast<std::size_t>(p[0] - '0');
      p.remove_prefix(1);
    }
    if (length == 0 || length > p.size()) return mangled;
    last = p.substr(0, length);
    p.remove_prefix(length);
    if (!nested) break;
  }
  return last.empty() ? mangled : last;
}

void append_field(std::string& row, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  row.append(text);
  row.append(width - text.size(), ' ');
}

void append_hex(std::string& row, std::uintptr_t value) {
  constexpr int digits = 2 * sizeof value;
  for (int i = digits - 1; i >= 0; --i) row.push_back("0123456789ABCDEF"[(value >> (4 * i)) & 0xF]);
}

void append_decimal(std::string& row, int value, std::size_t width) {
  char digits[12];
  std::size_t n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  if (n < width) row.append(width - n, ' ');
  while (n > 0) row.push_back(digits[--n]);
}

void append_row(std::string& rows, std::string_view module, std::uintptr_t pc,
                std::string_view routine, std::string_view line, int line_number,
                std::string_view source) {
  append_field(rows, module, 17);
  rows.append(2, ' ');
  append_hex(rows, pc);
  rows.append(2, ' ');
  append_field(rows, routine, 17);
  rows.append(2, ' ');
  if (line.empty()) {
    append_decimal(rows, line_number, 10);
  } else {
    rows.append(10 - line.size(), ' ');
    rows.append(line);
  }
  rows.append(2, ' ');
  rows.append(source);
  rows.push_back('\n');
}

struct SourceLevel {
  const char* file;
  int line;
  const char* function;
};

int collect_level(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  static_cast<std::vector<SourceLevel>*>(data)->push_back({file, line, function});
  return 0;
}

struct Walk {
  backtrace_state* state;
  std::size_t room;  // bytes the rows may take before the report is full
  std::string rows;
  std::size_t frames = 0;
  bool full = false;
  bool reached_outermost = false;
  std::uintptr_t last_lookup_pc = 0;
};

// One physical frame, one row: the program's own routine that the frame
// belongs to, or "Unknown". Code inlined into the routine from its own source
// file (a body shared by several routines) counts as the routine's own
// statements: the row shows the routine with the line actually executing.
_Unwind_Reason_Code add_frame(_Unwind_Context* frame, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  int before_instruction = 0;
  const std::uintptr_t pc = _Unwind_GetIPInfo(frame, &before_instruction);
  if (pc == 0) {
    // The return address of the outermost frame: the walk is complete.
    walk.reached_outermost = true;
    return _URC_NORMAL_STOP;
  }
  // A return address points past the call: look up the call itself.
  const std::uintptr_t lookup_pc = before_instruction ? pc : pc - 1;
  walk.last_lookup_pc = lookup_pc;
  ++walk.frames;

  Dl_info module{};
  std::string_view module_name = unknown;
  if (dladdr(reinterpret_cast<void*>(lookup_pc), &module) != 0 && module.dli_fname && *module.dli_fname)
    module_name = base_name(module.dli_fname);

  std::vector<SourceLevel> levels;
  backtrace_pcinfo(walk.state, lookup_pc, collect_level, ignore_error, &levels);
  // The levels come innermost first; the routine is the outermost of its own.
  const SourceLevel* routine = nullptr;
  for (const auto& level : levels) {
    if (level.file && level.function && is_program_source(level.file)) routine = &level;
  }
  if (routine == nullptr) {
    append_row(walk.rows, module_name, pc, unknown, unknown, 0, unknown);
  } else {
    int line = routine->line;
    for (const auto& level : levels) {
      if (level.file && std::string_view(level.file) == routine->file) {
        line = level.line;
        break;
      }
    }
    append_row(walk.rows, module_name, pc, source_name(routine->function), {}, line, base_name(routine->file));
  }

  if (walk.rows.size() + header.size() + abnormal_end.size() >= walk.room) {
    walk.full = true;
    return _URC_NORMAL_STOP;
  }
  return _URC_NO_REASON;
}

}  // namespace

void create_diagnostic_context() { context(); }

void release_diagnostic_context() { context_state.store(Context::released); }

void append_traceback(std::string& report) {
  backtrace_state* state = context();
  if (!state || producing.exchange(true)) return;
  Walk walk{state, report.size() < report_limit ? report_limit - report.size() : 0, {}};
  const _Unwind_Reason_Code end = _Unwind_Backtrace(add_frame, &walk);
  // The walk is complete when it reached a zero return address, or stopped at
  // a frame whose call-frame information marks it as the outermost; a frame
  // without that information (or a failure of the unwinder) means the trail
  // was lost.
  dwarf_eh_bases bases;
  const bool complete =
      walk.full || walk.reached_outermost ||
      (end == _URC_END_OF_STACK && walk.frames > 0 &&
       _Unwind_Find_FDE(reinterpret_cast<const void*>(walk.last_lookup_pc), &bases));
  if (walk.frames > 0) {
    report.append(header);
    report.append(walk.rows);
  }
  if (!complete) report.append(abnormal_end);
  producing.store(false);
}

}  // namespace rt
