// WIDTH: the number of characters an integer needs when written without
// blanks (its decimal digits, plus one for a minus sign). It sizes the
// exponent field of a table row.
#pragma once

#include <cstdint>

std::int32_t WIDTH(const std::int32_t& n);
