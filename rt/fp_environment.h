// The floating-point environment of a run: round to nearest with ties to
// even, every exception masked, subnormals kept (no flush-to-zero and no
// denormals-are-zero). On x86-64 the SSE control and status register holds
// 0x1F80 and the x87 control word 0x027F (53-bit precision) afterwards.
#pragma once

namespace rt {

constexpr unsigned sse_control_state = 0x1F80;
constexpr unsigned x87_control_word = 0x027F;

// Clears the status flags of both units and loads the control state above.
void set_fp_environment();

}  // namespace rt
