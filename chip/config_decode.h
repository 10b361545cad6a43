#pragma once
// The configuration register as the user reads it: bits 0-2 counter
// multiplier, 3 monostable, 4 low power, 5 low trip levels, 7 the part has
// the internal trim capacitor.

#include <string>
#include <string_view>

namespace quillon {

struct ConfigReadout {
  std::string PartTypeText;
  std::string CounterText;
  std::string OpModeText;
  std::string PowerModeText;
  std::string TripLevelText;
  int HasInternalCap = 0;
};

// Read-out text of a counter code 0..7 (7 has no multiplier: "   0").
const char* CounterTextFor(int code);

// Decodes the bit string of a register read (character i = bit i).
ConfigReadout DecodeConfig(std::string_view readBits);

}  // namespace quillon
