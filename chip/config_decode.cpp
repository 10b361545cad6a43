#include "chip/config_decode.h"

#include "chip/bit_string.h"

namespace quillon {
namespace {

bool BitSet(std::string_view bits, std::size_t i) { return i < bits.size() && bits[i] == '1'; }

}  // namespace

const char* CounterTextFor(int code) {
  static constexpr const char* kTexts[8] = {"   1", "  10", " 100", "  1K",
                                            " 10K", "100K", "  1M", "   0"};
  return kTexts[code & 7];
}

ConfigReadout DecodeConfig(std::string_view readBits) {
  ConfigReadout r;
  r.HasInternalCap = BitSet(readBits, 7) ? 1 : 0;
  r.PartTypeText = r.HasInternalCap ? "ZT7410C" : "ZT7410 ";
  r.TripLevelText = BitSet(readBits, 5) ? "Low Volt" : "Standard";
  r.PowerModeText = BitSet(readBits, 4) ? "Low  " : "Micro";
  r.OpModeText = BitSet(readBits, 3) ? "Mono   " : "Astable";
  r.CounterText = CounterTextFor(FromBitString(readBits) & 7);
  return r;
}

}  // namespace quillon
