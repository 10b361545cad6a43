#pragma once
// What one quillonctl call asks for, as plain values: the options and the
// steps, in the order they run on one kit. The parser (step_parser.h) makes
// these from the arguments and the runner (step_runner.h) carries them out.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chip/config_register.h"
#include "chip/settings_file.h"

namespace quillon::cli {

// read [--save FILE]: the configuration register (and, with --save, the
// trim of a part that has one), written to FILE as a settings file.
struct ReadStep {
  std::string savePath;
};

// program: the fields named; the others keep what the chip holds. Or
// program --from FILE: everything the settings file holds.
struct ProgramStep {
  std::optional<Counter> counter;
  std::optional<OpMode> mode;
  std::optional<PowerMode> power;
  std::optional<TripLevels> trip;
  std::string fromPath;
  std::optional<ChipSettings> from;  // the file's contents, loaded before the kit opens

  bool AllFieldsGiven() const { return counter && mode && power && trip; }
  bool AnyFieldGiven() const { return counter || mode || power || trip; }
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

using Step = std::variant<ReadStep, ProgramStep, TrimStep, TrimReadStep, PowerStep, PinStep>;

// How the simulated kit starts, for tests and trials without a board.
struct SimSetup {
  ChipPart part = ChipPart::ZT7410C;
  std::optional<std::uint8_t> config;  // bits 0-6
  std::optional<int> trim;             // -127..127
  int failWriteAt = 0;                 // this bus write fails (1-based); 0: none
  int failPinReadAt = 0;               // this pin read fails (1-based); 0: none
  std::uint8_t stuckMask = 0;          // configuration bits that read as stuckValue
  std::uint8_t stuckValue = 0;
  std::uint8_t flickerMask = 0;        // configuration bits that flip on every other read
  std::string statePath;               // registers kept between calls
  bool noWait = false;                 // time moves by the sleeps alone
  bool partGiven = false;
};

struct Options {
  std::string driver;  // a name of the driver table
  std::string tracePath;
  bool json = false;
  bool quiet = false;
  SimSetup sim;
  bool simGiven = false;  // any --sim-... option
};

struct Invocation {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  Options options;
  std::vector<Step> steps;
  std::string error;  // Action::Error: what was wrong, naming the argument
};

// The step as it is written on the command line: "trim 12",
// "program --counter 1K --mode monostable", "trig pulse".
std::string DescribeStep(const Step& step);

// The name a step reports under: "read", "program", "trim", "trim read",
// "power", "reset", "trig".
std::string StepName(const Step& step);

}  // namespace quillon::cli
