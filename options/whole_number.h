#pragma once
// Whole numbers as both programs' options take them: decimal, or hex after
// 0x; an optional sign; the whole text is the number, with no blanks and
// at most kMaxNumberLength characters. "12", "-5", "0x7F" and "+0x10" are
// numbers; " 1", "1 ", "1.0", "0x", "--1" and "0x-1" are not.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::size_t kMaxNumberLength = 20;

bool ParseWholeNumber(std::string_view text, long long& value);

// The numbers an option or a key takes, named for the table (option_ranges.h).
struct NumberRange {
  std::string_view name;
  long long low;
  long long high;
};

// A whole number within the range.
bool ParseNumberIn(std::string_view text, const NumberRange& range, long long& value);

// "'300' is not a whole number from -127 to 127".
std::string NotANumberIn(std::string_view text, const NumberRange& range);

}  // namespace quillon
