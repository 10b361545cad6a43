#pragma once
// The panel's command line, parsed before any window exists. Qt-free, so it
// can be tested on its own and so --help works without a display.

#include <string>
#include <vector>

#include "chip/driver_table.h"

namespace quillon::app {

struct Options {
  std::string driver = std::string(DefaultDriverName());  // a name of the driver table
  std::string simPart = "ZT7410C";  // the simulated kit's chip
  bool simPartGiven = false;
  std::string tracePath;  // empty: no bus trace
};

// What the command line asks for: run the panel, print something and stop,
// or stop with a usage error.
struct ParseResult {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  Options options;
  std::string error;  // for Action::Error: what was wrong, one line
};

// args excludes the program name. Options take their value either as the
// next argument or after '=' (--driver sim, --driver=sim).
ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText(const std::string& programName);
std::string VersionText();

// Exit code of a usage error, as for most command-line tools.
inline constexpr int kUsageExitCode = 2;

}  // namespace quillon::app
