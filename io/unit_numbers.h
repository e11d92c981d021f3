// The numbers of the console units, which every statement of the I/O layer
// shares.
#pragma once

#include <cstdint>

namespace io {

constexpr std::int32_t console_output_unit = -1;  // standard output, "CONOUT$"
constexpr std::int32_t console_input_unit = -4;   // standard input, "CONIN$"

}  // namespace io
