#pragma once
// The kit options in --help, written from their table the same way for
// both programs: one line each, the option and its value from the third
// column, what it does from the 26th. Every line fits 80 columns.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::size_t kHelpTextColumn = 25;
inline constexpr std::size_t kHelpWidth = 80;

// "  --sim-trim N           what the trim holds ...\n"; a program's own
// options use it too, so its help lines up.
std::string HelpLine(std::string_view option, std::string_view text);

// --driver (with the drivers of the table under it), --device, --index,
// --trace.
std::string KitChoiceHelp();

// The --sim-... options of the table, then the keys of --sim-kit.
std::string SimKitHelp();

}  // namespace quillon
