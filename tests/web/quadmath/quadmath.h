// The oracles' binary128 for the WebAssembly tests: there long double is
// binary128, and the C library's long double functions serve in place of
// libquadmath's (test-only, like libquadmath itself).
#pragma once

#include <cstddef>

#define __float128 long double

extern "C" {
long double strtoflt128(const char* text, char** end);
long double frexpq(long double value, int* exponent);
long double scalbnq(long double value, int exponent);
long double nanq(const char* tag);
int quadmath_snprintf(char* buffer, std::size_t size, const char* format, ...);
}
