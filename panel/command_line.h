#pragma once
// The panel's command line, parsed before any window exists; the same for
// every window of the panel (Qt, Win32). Toolkit-free, so it can be tested
// on its own and so --help works without a display. The kit
// options are those of options/kit_options.h, read the same way quillonctl
// reads them.

#include <string>
#include <vector>

#include "options/kit_options.h"

namespace quillon {

// What the command line asks for: run the panel, print something and stop,
// or stop with a usage error.
struct ParseResult {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  KitOptions options;
  // --bench: the bench window (every kit the driver lists) instead of the
  // panel; --report FILE: its records, each as its kit finishes;
  // --sim-no-wait: its simulated kits on their own clock (nothing waits).
  bool bench = false;
  std::string reportPath;
  bool simNoWait = false;
  std::string error;  // for Action::Error: what was wrong, one line
};

// args excludes the program name. Options take their value either as the
// next argument or after '=' (--driver sim, --driver=sim). --help and
// --version win wherever they stand.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText(const std::string& programName);
std::string VersionText();

// Exit code of a usage error, as for most command-line tools.
inline constexpr int kUsageExitCode = 2;

}  // namespace quillon
