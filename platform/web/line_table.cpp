#include "platform/web/line_table.h"

namespace platform::web {

void prepare_line_table() {}

std::span<const SourceLevel> source_levels(std::uint32_t) { return {}; }

}  // namespace platform::web
