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
// "trim" is -127..127.

#include <optional>
#include <string>

#include "chip/config_register.h"

namespace quillon {

inline constexpr int kSettingsVersion = 1;

struct ChipSettings {
  ConfigRegister config;
  bool partKnown = false;      // "part" was given (config.part holds it)
  std::optional<int> trim;     // -127..127
};

struct SettingsParse {
  std::optional<ChipSettings> settings;  // empty when error is set
  std::string error;                     // "line 4: field \"counter\": unknown value \"2K\" (1, 10, ...)"
};

// The document for these settings (pretty-printed, ending with a newline).
std::string FormatSettings(const ChipSettings& settings);

// Parses a document; any fault (not JSON, wrong format or version, a field
// missing, unknown or out of range) is an error naming its line and field.
SettingsParse ParseSettings(const std::string& text);

// The same for a file; a file that cannot be read is an error naming it.
SettingsParse LoadSettingsFile(const std::string& path);
// Writes the document; false and a reason on failure.
bool SaveSettingsFile(const std::string& path, const ChipSettings& settings, std::string& error);

}  // namespace quillon
