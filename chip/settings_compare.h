#pragma once
// A chip's settings held against what is wanted, field by field: what a
// verify compares and what a dry run shows it would write. Fields are
// named as a settings file names them ("counter", "trim") and their values
// written as it writes them ("1K", "-12").

#include <optional>
#include <string>
#include <vector>

#include "chip/config_register.h"
#include "chip/settings_file.h"

namespace quillon {

// The fields a step names; those left empty are not its concern (program:
// they keep what the chip holds).
struct FieldChoice {
  std::optional<Counter> counter;
  std::optional<OpMode> mode;
  std::optional<PowerMode> power;
  std::optional<TripLevels> trip;

  bool All() const { return counter && mode && power && trip; }
  bool Any() const { return counter || mode || power || trip; }
};

// What a chip is held against: only the fields given count.
struct WantedSettings {
  std::optional<ChipPart> part;
  FieldChoice fields;
  std::optional<bool> bit6;
  std::optional<int> trim;  // -127..128; not compared on a part without the capacitor
};

// A settings file: its part when it names one, every field, bit 6, and
// its trim when it has one.
WantedSettings WantedOf(const ChipSettings& settings);
// The fields named on a command line.
WantedSettings WantedOf(const FieldChoice& fields);

struct FieldComparison {
  std::string field;   // "part", "counter", "mode", "power", "trip", "bit6", "trim"
  std::string chip;    // what the chip holds
  std::string wanted;  // what was asked for

  bool Differs() const { return chip != wanted; }
};

// Every field wanted, in that order, with what the chip holds. A trim is
// not compared on a part without the capacitor (chip.trim empty).
std::vector<FieldComparison> Compare(const WantedSettings& wanted, const ChipSettings& chip);

// The fields that differ, as one text: "counter (the chip holds 1, not
// 1K) and trim (the chip holds 0, not -12)"; empty when none does.
std::string DifferencesText(const std::vector<FieldComparison>& fields);

// The part a settings file names against the chip's, when they differ:
// programming cannot change the part.
std::optional<FieldComparison> PartDifference(const std::vector<FieldComparison>& fields);

// Whether writing the configuration would change the chip: a field other
// than the part and the trim differs.
bool ConfigurationDiffers(const std::vector<FieldComparison>& fields);

// What programming would do, field by field: "counter 1 -> 1K, mode
// astable (unchanged), ...".
std::string ChangesText(const std::vector<FieldComparison>& fields);

}  // namespace quillon
