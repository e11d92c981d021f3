/*
 * Maps libquadmath's binary128 entry points onto the C library's long double functions. The
 * snprintf wrapper rewrites the format, then forwards its variable arguments to vsnprintf.
 */
#include "quadmath.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {

long double strtoflt128(const char* text, char** end) { return std::strtold(text, end); }
long double frexpq(long double value, int* exponent) { return std::frexp(value, exponent); }
long double scalbnq(long double value, int exponent) { return std::scalbn(value, exponent); }
long double nanq(const char* tag) { return std::nanl(tag); }

// libquadmath's Q length modifier is the C library's L here.
int quadmath_snprintf(char* buffer, std::size_t size, const char* format, ...) {
  std::string long_double_format = format;
  // Each Q anywhere in the format becomes L, so "%.36Qg" becomes "%.36Lg".
  for (char& c : long_double_format) {
    if (c == 'Q') c = 'L';
  }
  va_list arguments;
  va_start(arguments, format);
  // Returns vsnprintf's count, which is the full text's length even when size cuts it short.
  const int length = std::vsnprintf(buffer, size, long_double_format.c_str(), arguments);
  va_end(arguments);
  return length;
}

}
