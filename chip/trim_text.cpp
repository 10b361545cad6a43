#include "chip/trim_text.h"

#include <cstdio>

namespace quillon {

int ClampTrim(long long value) {
  if (value < kTrimMin) return kTrimMin;
  if (value > kTrimMax) return kTrimMax;
  return static_cast<int>(value);
}

std::string FormatTrim(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", value);
  return text;
}

int ParseTrimEntry(std::string_view text, int previous) {
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t firstDigit = i;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Saturate: anything past the range clamps the same way.
    if (magnitude <= kTrimMax) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (i == firstDigit) return previous;
  return ClampTrim(negative ? -magnitude : magnitude);
}

int StepTrim(int value, int delta, int step) {
  return ClampTrim(static_cast<long long>(value) + (delta > 0 ? step : -step));
}

}  // namespace quillon
