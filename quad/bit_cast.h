// std::bit_cast, supplied where the standard library lacks it (the libc++ of
// the WebAssembly toolchain): the compiler's own builtin does the same.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
