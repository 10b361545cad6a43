#pragma once
// What a chip holds, kept in a small versioned JSON document, so a bench
// can program a known configuration again:
//
//   {
//     "format": "quillon-settings",
//     "version": 1,
//     "part": "ZT7410C",
//     "counter": "1K",
//     "mode": "monostable",
//     "power": "low",
//     "trip": "standard",
//     "trim": -12
//   }
//
// "part" and "trim" may be absent (a part without the trim capacitor has no
// trim). Names are the configuration register's (any letter case on input);
// "trim" is -127..127 (and 128, below).
//
// Every value a chip can hold has a spelling, so whatever a chip is read
// as is programmed back bit for bit: the counter code without a multiplier
// (7) is "none", the trim register's top code (255, one past +127) is a
// trim of 128, and the unused bit 6, when a chip reads it set, is
// "bit6": 1 (written only then). A blank chip reading all ones is
//   "counter": "none", "mode": "monostable", "power": "low", "trip": "low",
//   "bit6": 1, "trim": 128
// Files without these spellings read as they always did.

#include <optional>
#include <string>

#include "chip/config_register.h"
#include "link/kept_file.h"

namespace quillon {

inline constexpr int kSettingsVersion = 1;
// The trim a file may hold: the trim's range, and the register's top code.
inline constexpr int kSettingsTrimMin = -127;
inline constexpr int kSettingsTrimMax = 128;

struct ChipSettings {
  ConfigRegister config;
  bool partKnown = false;      // "part" was given (config.part holds it)
  std::optional<int> trim;     // -127..128 (128: the register's code 255)
  bool bit6 = false;           // the unused configuration bit 6, as a chip read it

  // The configuration byte to program: the register's fields, and bit 6
  // when the file has it.
  std::uint8_t ConfigByte() const;
};

struct SettingsParse {
  std::optional<ChipSettings> settings;  // empty when error is set
  std::string error;                     // "line 4: field \"counter\": unknown value \"2K\" (1, 10, ...)"
};

// The document for these settings (pretty-printed, ending with a newline).
std::string FormatSettings(const ChipSettings& settings);

// Parses a document; any fault (not JSON, a zero byte or anything after the
// document, wrong format or version, a field missing, given twice, unknown
// or out of range) is an error naming its line and field.
SettingsParse ParseSettings(const std::string& text);

// The same for a file, read up to 1 MiB: a file that cannot be read, or is
// larger, is an error naming it.
SettingsParse LoadSettingsFile(const std::string& path);
// Writes the document beside the path and renames it over the path once
// complete (link/kept_file.h); false and a reason naming the file on
// failure, the file left as it was.
bool SaveSettingsFile(const std::string& path, const ChipSettings& settings, std::string& error);
// The same into a file created earlier; commits it.
bool SaveSettings(KeptFile& file, const ChipSettings& settings, std::string& error);

}  // namespace quillon
