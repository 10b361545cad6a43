// The trim entry text: whatever is typed, the setting stays within
// -127..127, equals what a plain reading of the number gives, and its
// shown form reads back as itself.
//
// Input: byte 0 the previous setting, byte 1 a spin step, the rest the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chip/trim_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// What the text means, worked out another way: the digits as a number of
// any length (leading zeros dropped), clamped; nullopt-like flag for none.
bool Expected(std::string_view text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && Blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t end = i;
  while (end < text.size() && Digit(text[end])) ++end;
  if (end == i) return false;
  while (i + 1 < end && text[i] == '0') ++i;
  const std::string_view digits = text.substr(i, end - i);
  int magnitude = 128;  // anything with four digits or more is out of range
  if (digits.size() <= 3) {
    magnitude = 0;
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
  }
  const int bounded = magnitude > quillon::kTrimMax ? quillon::kTrimMax : magnitude;
  value = negative ? -bounded : bounded;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  if (size < 2) return 0;
  const int previous = ClampTrim(static_cast<std::int8_t>(data[0]));
  const int step = 1 + data[1] % 16;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const int value = ParseTrimEntry(text, previous);
  FUZZ_CHECK(value >= kTrimMin && value <= kTrimMax);
  int expected = 0;
  FUZZ_CHECK(Expected(text, expected) ? value == expected : value == previous);

  // Shown right-aligned in four characters, and read back unchanged.
  const std::string shown = FormatTrim(value);
  FUZZ_CHECK(shown.size() == 4);
  FUZZ_CHECK(ParseTrimEntry(shown, previous == 0 ? 1 : 0) == value);

  // A spin step moves by the step, held within the range.
  const int up = StepTrim(value, 1, step);
  const int down = StepTrim(value, -1, step);
  FUZZ_CHECK(up >= value && up <= kTrimMax && (up == kTrimMax || up == value + step));
  FUZZ_CHECK(down <= value && down >= kTrimMin && (down == kTrimMin || down == value - step));
  return 0;
}
