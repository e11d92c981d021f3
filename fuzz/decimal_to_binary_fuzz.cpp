// Decimal to real conversion on fuzzer-chosen input. The first two bytes give
// a decimal exponent, the rest up to 55 digits: the quick tier must answer
// as the exact tier does or say it does not know, and the exact tier must
// agree with strtof/strtod. Then the same bytes as text go through the whole
// conversion of each kind, which must return without fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "decimal/decimal_to_binary.h"
#include "decimal/real_rounding.h"

namespace {

template <class Real>
void compare_tiers(const std::uint8_t* digits, int count, int exponent, const std::string& text) {
  using R = decimal::Rounding<Real>;
  using Status = typename decimal::RoundedMagnitude<Real>::Status;
  // Only values that the conversion does not settle beforehand reach the tiers.
  const int point = count + exponent;
  if (3 * point <= R::min_exponent - R::precision || 3 * (point - 1) >= R::max_exponent + 1) return;
  const auto exact = decimal::round_exactly<Real>(digits, count, exponent);
  const auto quick = decimal::round_quickly<Real>(digits, count, exponent);
  if (quick.status != Status::unknown &&
      (quick.status != exact.status || quick.bits != exact.bits)) {
    std::abort();
  }
  if constexpr (!std::is_same_v<Real, quad::Binary128>) {
    const Real oracle = std::is_same_v<Real, float> ? std::strtof(text.c_str(), nullptr)
                                                    : std::strtod(text.c_str(), nullptr);
    const auto bits = quad::RealFormat<Real>::to_bits(oracle);
    const auto infinity = quad::RealLayout<Real>::exponent_mask;
    if (bits == infinity ? exact.status != Status::overflow : exact.bits != bits) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 3) {
    const int exponent = static_cast<std::int16_t>(data[0] | data[1] << 8) % 5100;
    std::uint8_t digits[55];
    int count = 0;
    std::string text;
    for (std::size_t i = 2; i < size && count < 55; ++i) {
      digits[count] = static_cast<std::uint8_t>((data[i] + 2) % 10);  // ASCII digits stay themselves
      if (count == 0 && digits[0] == 0) digits[0] = 1;
      text += static_cast<char>('0' + digits[count++]);
    }
    text += "e" + std::to_string(exponent);
    if (count <= 28) {
      compare_tiers<float>(digits, count, exponent, text);
      compare_tiers<double>(digits, count, exponent, text);
    }
    compare_tiers<quad::Binary128>(digits, count, exponent, text);
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  float f;
  double d;
  quad::Binary128 q;
  std::int32_t i;
  decimal::decimal_to_real(text, f);
  decimal::decimal_to_real(text, d);
  decimal::decimal_to_real(text, q);
  decimal::decimal_to_int32(text, i);
  return 0;
}
