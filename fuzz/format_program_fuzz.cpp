// Format programs from arbitrary text: the parser must accept or reject every
// text without fault, and a program it accepts must walk without fault for
// any number of values and any values of its variable expressions. The walk's
// errors end the statement (here: an exception); a walk that runs very long
// (huge repeat counts) is cut off after 100,000 actions of the sink. That
// bounds its whole cost: the walk closes a group that neither writes nor
// evaluates anything after one trip, so every other trip acts on the sink.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/format_walk.h"

namespace {

struct StatementEnded {};

struct FuzzSink {
  const std::uint8_t* variables;
  std::size_t variable_bytes;
  long actions = 0;

  void act() {
    if (++actions > 100000) throw StatementEnded{};
  }
  std::int32_t variable(int index) {
    act();
    if (variable_bytes == 0) return 1;
    // Small values mostly, with the edges now and then.
    const std::uint8_t b = variables[static_cast<std::size_t>(index) % variable_bytes];
    if (b == 255) return 32768;
    if (b == 254) return -1;
    return b % 100;
  }
  void tab(std::int32_t column) {
    act();
    if (column < 1) std::abort();
  }
  void literal(std::string_view) { act(); }
  void slash() { act(); }
  void backslash() { act(); }
  void reversion() { act(); }
  [[noreturn]] void fail(format::WalkFailure) { throw StatementEnded{}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Byte 0: the number of values; byte 1: how many bytes feed the variables.
  const std::size_t values = data[0] % 16;
  const std::size_t variable_bytes = std::min<std::size_t>(data[1] % 8, size - 2);
  const std::uint8_t* variables = data + 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 2 + variable_bytes),
                              size - 2 - variable_bytes);
  const format::FormatProgram program = format::FormatProgram::parse(text);
  if (!program.valid()) return 0;
  if (program.entries().empty() || program.entries().back().kind != format::EntryKind::format_end) {
    std::abort();
  }
  FuzzSink sink{variables, variable_bytes};
  format::FormatWalk walk(program);
  try {
    for (std::size_t i = 0; i < values; ++i) {
      const format::FormatEntry* entry = walk.next(sink, true);
      if (entry == nullptr || !entry->is_data()) std::abort();
      if (walk.width() < 0 || walk.width() > 32767) std::abort();
    }
    if (walk.next(sink, false) != nullptr) std::abort();
  } catch (const StatementEnded&) {
  }
  return 0;
}
