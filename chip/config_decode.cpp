#include "chip/config_decode.h"

#include "chip/bit_string.h"

namespace quillon {

const char* CounterTextFor(int code) {
  static constexpr const char* kTexts[8] = {"   1", "  10", " 100", "  1K",
                                            " 10K", "100K", "  1M", "   0"};
  return kTexts[code & 7];
}

ConfigReadout FormatConfig(const ConfigRegister& config) {
  ConfigReadout r;
  r.HasInternalCap = config.part == ChipPart::ZT7410C;
  r.PartTypeText = r.HasInternalCap ? "ZT7410C" : "ZT7410 ";
  r.TripLevelText = config.trip == TripLevels::Low ? "Low Volt" : "Standard";
  r.PowerModeText = config.power == PowerMode::Low ? "Low  " : "Micro";
  r.OpModeText = config.mode == OpMode::Monostable ? "Mono   " : "Astable";
  r.CounterText = CounterTextFor(static_cast<int>(config.counter));
  return r;
}

ConfigRegister ConfigFromBits(std::string_view readBits) {
  return ConfigRegister::Decode(static_cast<std::uint8_t>(FromBitString(readBits) & 0xFF));
}

ConfigReadout DecodeConfig(std::string_view readBits) { return FormatConfig(ConfigFromBits(readBits)); }

}  // namespace quillon
