// Value editing for output: one value under one data edit descriptor becomes
// the exact characters of its field. Pure functions.
//
// `field` is the whole field (its size is the descriptor's width w); every
// character of it is written. Each function returns false when the value did
// not fit, in which case the field is all asterisks (not an error).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "quad/binary128.h"

namespace format {

// Aw: right-justified after blanks when w exceeds the length, else the leftmost w characters.
bool edit_a(std::span<char> field, std::string_view value);

// Iw.m: at least m digits (m = 1 for Iw), "-" before a negative value.
bool edit_i(std::span<char> field, int m, std::int32_t value);

// Ew.d and Dw.d under scale factor k, for the three real kinds.
struct RealEditing {
  int d = 0;          // digits after the point
  int scale = 0;      // the scale factor k of the last kP
  char letter = 'E';  // 'E' or 'D'
};
bool edit_e(std::span<char> field, const RealEditing& e, float value);
bool edit_e(std::span<char> field, const RealEditing& e, double value);
bool edit_e(std::span<char> field, const RealEditing& e, const quad::Binary128& value);

}  // namespace format
