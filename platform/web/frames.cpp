// The frames of the program in the page: the host reads them from the stack
// of a JavaScript error (each WebAssembly frame with its byte offset in the
// module). The source levels of an offset come from the module's line table
// (see line_table.h), which the build takes from the debug information; a
// module without one gives its frames without levels.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/line_table.h"

namespace platform {

namespace {

EM_JS(char*, ulp_module_file_name, (), {
  const path = typeof wasmBinaryFile === 'string' && !wasmBinaryFile.startsWith('data:') ? wasmBinaryFile : 'Unknown';
  return allocateUTF8(path.substring(path.lastIndexOf('/') + 1));
});

std::string_view module_name() {
  static const char* const name = ulp_module_file_name();
  return name;
}

constexpr std::size_t max_frames = 1024;

}  // namespace

void prepare_frame_lookup() {
  module_name();
  web::prepare_line_table();
}

bool walk_frames(FrameVisitor visit, void* data, bool (*wants_levels)(std::string_view module)) {
  static std::uint32_t offsets[max_frames];
  bool complete = false;
  const std::size_t count = web::host_capture_frames(offsets, max_frames, &complete);
  for (std::size_t i = 0; i < count; ++i) {
    Frame frame;
    frame.pc = offsets[i];
    frame.module = module_name();
    if (wants_levels == nullptr || wants_levels(frame.module)) frame.levels = web::source_levels(offsets[i]);
    if (!visit(frame, data)) return true;
  }
  return complete && count > 0;
}

}  // namespace platform
