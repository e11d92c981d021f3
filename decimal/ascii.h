// Character helpers shared by every layer that reads or writes text: ASCII
// digit and letter tests, case folding, comparison without regard to case,
// and a 32-bit integer written in decimal. Locale-free, header only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace decimal {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equal_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[i]) != lower(word[i])) return false;
  }
  return true;
}

constexpr std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Room for any 32-bit integer in decimal, sign included.
inline constexpr std::size_t int32_digits_capacity = 11;

// Writes `value` in decimal so that it ends just before `end`, with "-" for a
// negative value (-2^31 included); returns where it begins.
constexpr char* int32_to_decimal(char* end, std::int32_t value) {
  // Negated as unsigned so that -2^31 works too.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--end = '-';
  return end;
}

}  // namespace decimal
