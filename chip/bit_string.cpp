#include "chip/bit_string.h"

namespace quillon {

std::string ToBitString(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string text(32, '0');
  for (int i = 0; i < 32; ++i) {
    if ((bits >> i) & 1u) text[static_cast<std::size_t>(i)] = '1';
  }
  return text;
}

int FromBitString(std::string_view text) {
  // Unsigned, so that a '1' at index 31 gives the negative pattern rather
  // than an overflow.
  std::uint32_t sum = 0;
  const std::size_t n = text.size() < 32 ? text.size() : 32;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '1') sum |= std::uint32_t{1} << i;
  }
  return static_cast<int>(sum);
}

}  // namespace quillon
