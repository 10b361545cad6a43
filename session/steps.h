#pragma once
// The steps a session runs on one kit, in order, as plain values:
// quillonctl's parser makes them from its arguments, a script from its
// calls; the runner (step_runner.h) carries them out.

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

namespace quillon {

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

// verify: compared with the chip; nothing is written. A script may name
// the trim too (quillonctl's verify names the configuration's fields alone).
struct VerifyStep : NamedSettings {
  std::optional<int> trim;  // -127..128
};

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

// The step as it is written on the command line: "trim 12",
// "program --counter 1K --mode monostable", "trig pulse".
std::string DescribeStep(const Step& step);

// The name a step reports under: "read", "program", "trim", "trim read",
// "power", "reset", "trig", "verify", "run".
std::string StepName(const Step& step);

}  // namespace quillon
