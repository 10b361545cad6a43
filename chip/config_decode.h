#pragma once
// The configuration register as the panel shows it: the read-out texts,
// formatted from the typed register.

#include <string>
#include <string_view>

#include "chip/config_register.h"

namespace quillon {

struct ConfigReadout {
  std::string PartTypeText;
  std::string CounterText;
  std::string OpModeText;
  std::string PowerModeText;
  std::string TripLevelText;
  bool HasInternalCap = false;
};

// Read-out text of a counter code 0..7 (7 has no multiplier: "   0").
const char* CounterTextFor(int code);

ConfigReadout FormatConfig(const ConfigRegister& config);

// The register from the bit string of a read (character i = bit i).
ConfigRegister ConfigFromBits(std::string_view readBits);

// Both: the read-out of a read's bit string.
ConfigReadout DecodeConfig(std::string_view readBits);

}  // namespace quillon
