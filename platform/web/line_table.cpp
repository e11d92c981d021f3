// The line table is JSON the build writes beside the module (web/line_table.py)
// and the host hands the module as Module.ulpLineTable: rows of
// [first offset, end offset, level...], sorted, each level [file, line,
// function] as indexes into its strings. Without a table, frames come
// without levels.
#include "platform/web/line_table.h"

#include <emscripten.h>

#include <cstddef>

namespace platform::web {

namespace {

constexpr std::size_t max_levels = 32;

// Writes the levels of `offset` as (file, line, function) triples into
// `levels`; the strings are made once and kept for the rest of the run.
EM_JS(int, ulp_source_levels, (std::uint32_t offset, std::uintptr_t* levels, int room), {
  const table = Module.ulpLineTable;
  if (!table) return 0;
  if (!table.made) table.made = table.strings.map((text) => allocateUTF8(text));
  const rows = table.rows;
  let low = 0, high = rows.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (rows[middle][0] <= offset) low = middle + 1;
    else high = middle;
  }
  const row = rows[low - 1];
  if (!row || offset >= row[1]) return 0;
  const count = Math.min(row.length - 2, room);
  for (let i = 0; i < count; ++i) {
    const [file, line, name] = row[i + 2];
    HEAPU32[(levels >> 2) + 3 * i] = table.made[file];
    HEAPU32[(levels >> 2) + 3 * i + 1] = line;
    HEAPU32[(levels >> 2) + 3 * i + 2] = table.made[name];
  }
  return count;
});

SourceLevel found[max_levels];

}  // namespace

void prepare_line_table() { source_levels(0); }

std::span<const SourceLevel> source_levels(std::uint32_t offset) {
  std::uintptr_t raw[3 * max_levels];
  const int count = ulp_source_levels(offset, raw, static_cast<int>(max_levels));
  for (int i = 0; i < count; ++i) {
    found[i].file = reinterpret_cast<const char*>(raw[3 * i]);
    found[i].line = static_cast<int>(raw[3 * i + 1]);
    found[i].function = reinterpret_cast<const char*>(raw[3 * i + 2]);
  }
  return {found, static_cast<std::size_t>(count)};
}

}  // namespace platform::web
