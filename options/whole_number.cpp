#include "options/whole_number.h"

#include <charconv>

namespace quillon {
namespace {

bool IsDigitOf(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

}  // namespace

bool ParseWholeNumber(std::string_view text, long long& value) {
  if (text.empty() || text.size() > kMaxNumberLength) return false;
  std::string_view digits = text;
  const bool negative = digits[0] == '-';
  if (negative || digits[0] == '+') digits.remove_prefix(1);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // from_chars would take a second sign; only digits may follow.
  if (digits.empty() || !IsDigitOf(digits[0], base)) return false;
  long long magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ParseNumberIn(std::string_view text, const NumberRange& range, long long& value) {
  long long number = 0;
  if (!ParseWholeNumber(text, number) || number < range.low || number > range.high) return false;
  value = number;
  return true;
}

std::string NotANumberIn(std::string_view text, const NumberRange& range) {
  return "'" + std::string(text) + "' is not a whole number from " + std::to_string(range.low) + " to " +
         std::to_string(range.high);
}

}  // namespace quillon
