// Binary128 add, sub, mul and div on fuzzer-chosen operands, checked bit for
// bit against the compiler's binary128 (NaN results by class); the coverage of
// our own branches steers the fuzzer to the rare paths of rounding and division.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "quad/binary128.h"

namespace {

bool is_nan(const quad::Binary128& a) {
  return (a.hi >> 48 & 0x7FFF) == 0x7FFF && ((a.hi & ((std::uint64_t{1} << 48) - 1)) | a.lo) != 0;
}

void check(const quad::Binary128& got, __float128 want_value) {
  quad::Binary128 want;
  std::memcpy(&want, &want_value, sizeof want);
  if (is_nan(want) ? !is_nan(got) : !quad::same_bits(got, want)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 32) return 0;
  quad::Binary128 a, b;
  __float128 x, y;
  std::memcpy(&a, data, 16);
  std::memcpy(&b, data + 16, 16);
  std::memcpy(&x, data, 16);
  std::memcpy(&y, data + 16, 16);
  check(quad::add(a, b), x + y);
  check(quad::sub(a, b), x - y);
  check(quad::mul(a, b), x * y);
  check(quad::div(a, b), x / y);
  return 0;
}
