#include "rt/fp_environment.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace rt {

void set_fp_environment() {
#if defined(__x86_64__) || defined(__i386__)
  // x87: clear pending exceptions, then all masks set, 53-bit precision,
  // round to nearest.
  const unsigned short control_word = x87_control_word;
  asm volatile("fnclex\n\tfldcw %0" : : "m"(control_word));
  // SSE: all six masks set (denormal operand included), round to nearest,
  // flush-to-zero and denormals-are-zero off, status flags clear.
  _mm_setcsr(sse_control_state);
#else
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#endif
}

}  // namespace rt
