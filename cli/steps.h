#pragma once
// What one quillonctl call asks for, as plain values: the options and the
// steps, in the order they run on one kit. The parser (step_parser.h) makes
// these from the arguments and the runner (step_runner.h) carries them out.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chip/config_register.h"
#include "chip/settings_file.h"
#include "link/kept_file.h"
#include "options/kit_options.h"
#include "options/user_config.h"

namespace quillon::cli {

// read [--save FILE]: the configuration register (and, with --save, the
// trim of a part that has one), written to FILE as a settings file.
struct ReadStep {
  std::string savePath;
  // The new file beside savePath, made before the kit opens
  // (output_files.h); without it the step makes its own.
  std::shared_ptr<KeptFile> saveTo;
};

// The settings a program or verify step names: single fields, or --from
// FILE for everything the settings file holds.
struct NamedSettings {
  std::optional<Counter> counter;
  std::optional<OpMode> mode;
  std::optional<PowerMode> power;
  std::optional<TripLevels> trip;
  std::string fromPath;
  std::optional<ChipSettings> from;  // the file's contents, loaded before the kit opens

  bool AnyFieldGiven() const { return counter || mode || power || trip; }
};

// program: the fields named; the others keep what the chip holds.
// --config-only, with --from: the file's configuration alone, on either part.
struct ProgramStep : NamedSettings {
  bool configOnly = false;

  bool AllFieldsGiven() const { return counter && mode && power && trip; }
};

// verify: compared with the chip; nothing is written.
struct VerifyStep : NamedSettings {};

// run [TIME]: the session stays open with the supply and the pins as the
// steps before left them, for the time given or, without one, until a stop
// signal (Ctrl+C) ends it; then the session ends as ever.
struct RunStep {
  std::optional<std::chrono::milliseconds> duration;
  std::string durationText;  // as written: "30s"
};

struct TrimStep {
  int value = 0;  // -127..127
};

struct TrimReadStep {};

struct PowerStep {
  bool on = true;
};

enum class Pin { ResetB, TrigB };
enum class PinAction { High, Low, Pulse };  // Pulse: Trig-B only

struct PinStep {
  Pin pin = Pin::ResetB;
  PinAction action = PinAction::High;
};

using Step = std::variant<ReadStep, ProgramStep, TrimStep, TrimReadStep, PowerStep, PinStep, VerifyStep, RunStep>;

// Whether the step writes a register of the chip (program, trim N).
bool WritesChip(const Step& step);

enum class ReportFormat { JsonLines, Csv };

// The kit options both programs share (options/kit_options.h), then
// quillonctl's own.
struct Options : KitOptions {
  bool json = false;
  bool quiet = false;
  bool all = false;        // --all: the steps on every kit the driver lists, at once
  std::string reportPath;  // --report FILE: one record per kit of --all
  ReportFormat reportFormat = ReportFormat::JsonLines;
  std::string simStatePath;  // --sim-state FILE: the simulated kit's registers, kept between calls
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

// The step as it is written on the command line: "trim 12",
// "program --counter 1K --mode monostable", "trig pulse".
std::string DescribeStep(const Step& step);

// The name a step reports under: "read", "program", "trim", "trim read",
// "power", "reset", "trig", "verify", "run".
std::string StepName(const Step& step);

}  // namespace quillon::cli
