// The traceback block: the frames of the calling thread from the platform
// layer, one row each; the program's own routines (the sources the build
// names in ULP_PROGRAM_SOURCES) with routine, line and source, every other
// frame "Unknown".
#include "rt/traceback.h"

#include <atomic>
#include <cstdint>
#include <string_view>

#include "decimal/ascii.h"
#include "platform/platform.h"

#ifndef ULP_PROGRAM_SOURCES
#define ULP_PROGRAM_SOURCES ""
#endif

namespace rt {

namespace {

constexpr std::size_t report_limit = 16384;  // the report is cut here anyway
constexpr std::string_view header =
    "Image              PC        Routine            Line        Source             \n";
constexpr std::string_view abnormal_end = "\nStack trace terminated abnormally.\n";
constexpr std::string_view unknown = "Unknown";

// The diagnostic context: created at start-up, released when the units are
// closed at the end of the run.
enum class Context { not_created, created, released };
std::atomic<Context> context_state{Context::not_created};
std::atomic<bool> producing{false};

std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A source file of the program's own routines: the build lists them, as
// paths relative to the project, separated by colons.
bool is_program_source(std::string_view path) {
  std::string_view sources = ULP_PROGRAM_SOURCES;
  while (!sources.empty()) {
    const auto colon = sources.find(':');
    const std::string_view source = sources.substr(0, colon);
    sources = colon == std::string_view::npos ? std::string_view{} : sources.substr(colon + 1);
    if (source.empty() || !path.ends_with(source)) continue;
    const std::size_t before = path.size() - source.size();
    if (before == 0 || path[before - 1] == '/' || path[before - 1] == '\\') return true;
  }
  return false;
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
  while (!p.empty() && decimal::is_digit(p[0])) {
    std::size_t length = 0;
    while (!p.empty() && decimal::is_digit(p[0])) {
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

// Right-aligned in 10 columns, cut at 10.
void append_line(std::string& row, std::string_view line) {
  line = line.substr(0, 10);
  row.append(10 - line.size(), ' ');
  row.append(line);
}

void append_row(std::string& rows, const platform::Frame& frame) {
  // The levels come innermost first; the routine is the outermost of its own.
  const platform::SourceLevel* routine = nullptr;
  for (const auto& level : frame.levels) {
    if (level.file && level.function && is_program_source(level.file)) routine = &level;
  }
  append_field(rows, frame.module, 17);
  rows.append(2, ' ');
  append_hex(rows, frame.pc);
  rows.append(2, ' ');
  if (routine == nullptr) {
    append_field(rows, unknown, 17);
    rows.append(2, ' ');
    append_line(rows, unknown);
    rows.append(2, ' ');
    rows.append(unknown);
  } else {
    // Code inlined into the routine from its own source file (a body shared
    // by several routines) counts as the routine's own statements: the row
    // shows the routine with the line actually executing.
    int line = routine->line;
    for (const auto& level : frame.levels) {
      if (level.file && std::string_view(level.file) == routine->file) {
        line = level.line;
        break;
      }
    }
    char digits[decimal::int32_digits_capacity];
    char* const end = digits + sizeof digits;
    const char* const first = decimal::int32_to_decimal(end, line);
    append_field(rows, source_name(routine->function), 17);
    rows.append(2, ' ');
    append_line(rows, std::string_view(first, static_cast<std::size_t>(end - first)));
    rows.append(2, ' ');
    rows.append(base_name(routine->file));
  }
  rows.push_back('\n');
}

struct Rows {
  std::size_t room = 0;  // bytes the rows may take before the report is full
  std::string text{};
  std::size_t frames = 0;
};

bool add_frame(const platform::Frame& frame, void* data) {
  auto& rows = *static_cast<Rows*>(data);
  ++rows.frames;
  append_row(rows.text, frame);
  return rows.text.size() + header.size() + abnormal_end.size() < rows.room;
}

}  // namespace

void create_diagnostic_context() {
  platform::prepare_frame_lookup();
  Context expected = Context::not_created;
  context_state.compare_exchange_strong(expected, Context::created);
}

void release_diagnostic_context() { context_state.store(Context::released); }

void append_traceback(std::string& report) {
  if (context_state.load() == Context::released || producing.exchange(true)) return;
  Rows rows;
  rows.room = report.size() < report_limit ? report_limit - report.size() : 0;
  const bool complete = platform::walk_frames(add_frame, &rows);
  if (rows.frames > 0) {
    report.append(header);
    report.append(rows.text);
  }
  if (!complete) report.append(abnormal_end);
  producing.store(false);
}

}  // namespace rt
