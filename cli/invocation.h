#pragma once
// What one quillonctl call asks for, as plain values: the options and the
// steps (session/steps.h). The parser (step_parser.h) makes them from the
// arguments.

#include <optional>
#include <string>
#include <vector>

#include "options/kit_options.h"
#include "options/user_config.h"
#include "session/report.h"
#include "session/steps.h"

namespace quillon::cli {

// The kit options both programs share (options/kit_options.h, with
// quillonctl's --sim-state there too, as the simulated driver keeps it),
// then quillonctl's own.
struct Options : KitOptions {
  bool json = false;
  bool quiet = false;
  bool all = false;        // --all: the steps on every kit the driver lists, at once
  bool watch = false;      // --watch: with --all, then each kit as it is plugged in, until Ctrl+C
  std::string reportPath;  // --report FILE: one record per kit of --all
  ReportFormat reportFormat = ReportFormat::JsonLines;
  bool simNoWait = false;    // --sim-no-wait: time moves by the sleeps alone
  bool dryRun = false;       // --dry-run: read, and show what would be written; write nothing
  std::string backupDir;     // --backup DIR: the chip's settings saved there before its first write
  int retry = 0;             // --retry N: with --all, kits that could not be reached run again, N times at most
  bool verbose = false;      // -v, --verbose: every chip operation's outcome and time on standard error
  std::string logPath;       // --log FILE: what happened, appended line by line
  bool noConfig = false;     // --no-config: the configuration file is not read
};

// What the configuration file gave a call: the key and its line ("backup", 3).
struct ConfigUse {
  std::string key;
  int line = 0;
};

struct Invocation {
  // List: the kits the driver can reach (the word 'list' in place of steps).
  // Config: the configuration file's path and what it sets (the word 'config').
  enum class Action { Run, List, Config, Help, Version, Error };
  Action action = Action::Run;
  Options options;
  std::vector<Step> steps;
  std::string error;  // Action::Error: what was wrong, naming the argument
  std::string errorHint = "quillonctl --help lists the steps and options";  // what to do about the error
  std::optional<UserConfig> config;  // the configuration file, when it was read
  std::vector<ConfigUse> fromConfig;  // the defaults it gave, the command line naming none of them
};

}  // namespace quillon::cli
