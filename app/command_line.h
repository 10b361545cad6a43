#pragma once
// The panel's command line, parsed before any window exists. Qt-free, so it
// can be tested on its own and so --help works without a display.

#include <string>
#include <vector>

#include "options/driver_table.h"
#include "chip/kit.h"

namespace quillon::app {

struct Options {
  std::string driver = std::string(DefaultDriverName());  // a name of the driver table
  std::string simPart = "ZT7410C";  // the simulated kit's chip
  bool simPartGiven = false;
  std::string tracePath;  // empty: no bus trace
  KitSelector kit;        // --device SERIAL or --index N; the first kit by default
  int simKits = 0;                     // --sim-kits N; 0: one kit
  std::vector<std::string> simKitTexts;  // --sim-kit TEXT, in order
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

// The simulated kits the options ask for (options/sim_bench_text.h); error set
// when a --sim-kit text cannot be used.
SimBench MakeSimBench(const Options& options, std::string& error);

std::string UsageText(const std::string& programName);
std::string VersionText();

// Exit code of a usage error, as for most command-line tools.
inline constexpr int kUsageExitCode = 2;

}  // namespace quillon::app
