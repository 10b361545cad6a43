#pragma once
// The numbers every kit option and --sim-kit key takes, in one table. An
// option and the key it stands for (--sim-trim N and trim=N) share a row.

#include <array>

#include "chip/trim_text.h"
#include "options/whole_number.h"

namespace quillon {

inline constexpr NumberRange kIndexRange{"index", 0, 255};
inline constexpr NumberRange kSimKitsRange{"sim-kits", 1, 64};
inline constexpr NumberRange kLatencyRange{"sim-latency-us", 0, 1'000'000};  // up to a second per bus call
// Configuration bits 0 to 6 only: bit 7 tells the part, which part= sets.
inline constexpr NumberRange kConfigRange{"config", 0, 0x7F};
inline constexpr NumberRange kTrimRange{"trim", kTrimMin, kTrimMax};
inline constexpr NumberRange kFailWriteRange{"fail-write", 1, 1'000'000'000};
inline constexpr NumberRange kFailPinReadRange{"fail-pin-read", 1, 1'000'000'000};
inline constexpr NumberRange kStuckMaskRange{"stuck MASK", 1, 0x7F};
inline constexpr NumberRange kStuckValueRange{"stuck VALUE", 0, 0x7F};
inline constexpr NumberRange kFlickerRange{"flicker", 1, 0x7F};

inline constexpr std::array kOptionRanges = {
    kIndexRange, kSimKitsRange,    kLatencyRange,     kConfigRange,     kTrimRange,
    kFailWriteRange, kFailPinReadRange, kStuckMaskRange, kStuckValueRange, kFlickerRange,
};

inline constexpr int kMaxSimKits = static_cast<int>(kSimKitsRange.high);

}  // namespace quillon
