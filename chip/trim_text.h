#pragma once
// The trim setting as text: a signed value held within -127..+127, shown
// right-aligned in four characters, typed by the user as a decimal number.

#include <string>
#include <string_view>

namespace quillon {

inline constexpr int kTrimMin = -127;
inline constexpr int kTrimMax = 127;

// The trim register holds the value plus this offset: code 0 is -127,
// 127 is 0, 254 is +127.
inline constexpr int kTrimCodeOffset = 127;
constexpr int TrimCodeOf(int value) { return value + kTrimCodeOffset; }
constexpr int TrimValueOf(int code) { return code - kTrimCodeOffset; }

int ClampTrim(long long value);

// "%4d": "   0", "  12", "-127".
std::string FormatTrim(int value);

// Reads a decimal number the way "%d" does (leading blanks, optional sign,
// digits up to the first other character) and clamps it. Any size of
// number clamps; text with no number gives the previous value.
int ParseTrimEntry(std::string_view text, int previous);

// One spin step: only the sign of the requested delta counts (0 steps down).
int StepTrim(int value, int delta, int step);

}  // namespace quillon
