// One element of a list-directed READ: an integer, a real of a kind, or a
// character variable.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "quad/binary128.h"

namespace io {

using InputItem = std::variant<std::int32_t*, float*, double*, quad::Binary128*, std::span<char>>;

}  // namespace io
