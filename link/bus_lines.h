#pragma once
// What each data-bus line of the kit carries, as the pin driver drives it
// and as the simulated board and the bus trace read it.

#include <cstdint>

namespace quillon {

// Data-bus bits (bit n = line Dn).
inline constexpr std::uint8_t kPowerBit = 0x02;   // D1, direct
inline constexpr std::uint8_t kTrigBit = 0x04;    // D2, inverted
inline constexpr std::uint8_t kSenseBit = 0x08;   // D3, input, inverted
inline constexpr std::uint8_t kResetBit = 0x10;   // D4, inverted
inline constexpr std::uint8_t kEnableBit = 0x20;  // D5, inverted
inline constexpr std::uint8_t kPacingBit = 0x80;  // D7, direct
inline constexpr std::uint8_t kIdleDirectionMask = 0xF7;  // all outputs but D3
inline constexpr std::uint8_t kBitBangMode = 0xFF;

}  // namespace quillon
