// The numbers of the console units and the kinds of element a list-directed
// READ fills: the few names that every statement of the I/O layer shares.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "quad/binary128.h"

namespace io {

constexpr std::int32_t console_output_unit = -1;  // standard output, "CONOUT$"
constexpr std::int32_t console_input_unit = -4;   // standard input, "CONIN$"

// One element of a list-directed READ: an integer, a real of a kind, or a
// character variable.
using InputItem = std::variant<std::int32_t*, float*, double*, quad::Binary128*, std::span<char>>;

}  // namespace io
