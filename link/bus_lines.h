#pragma once
// What each data-bus line of the kit carries: one table that the pin driver
// drives, the simulated board answers to and the bus trace reads.

#include <cstdint>
#include <iterator>
#include <string_view>

namespace quillon {

enum class BusLine { Power, TrigB, Sense, ResetB, Enable, Pacing };

struct BusLineInfo {
  BusLine line;
  std::string_view name;  // as the trace names the chip-side signal
  std::uint8_t bit;       // bit n = data line Dn
  bool output;            // driven by the host (else read by it)
  bool inverted;          // the board inverts between the bus and the chip
};

// In the order the trace declares its chip signals.
inline constexpr BusLineInfo kBusLines[] = {
    {BusLine::Power, "supply", 0x02, true, false},    // D1
    {BusLine::TrigB, "trig_b", 0x04, true, true},     // D2
    {BusLine::ResetB, "reset_b", 0x10, true, true},   // D4
    {BusLine::Enable, "enable", 0x20, true, true},    // D5
    {BusLine::Sense, "sense", 0x08, false, true},     // D3, the chip's answer
    {BusLine::Pacing, "pacing", 0x80, true, false},   // D7, paces the steps
};
inline constexpr int kBusLineCount = static_cast<int>(std::size(kBusLines));

constexpr const BusLineInfo& LineInfo(BusLine line) {
  for (const BusLineInfo& info : kBusLines) {
    if (info.line == line) return info;
  }
  return kBusLines[0];  // unreachable: every line has a row
}

constexpr std::uint8_t BitOf(BusLine line) { return LineInfo(line).bit; }

// The chip-side level (1 = high) a line carries in a bus byte.
constexpr int LevelOn(BusLine line, std::uint8_t bus) {
  const BusLineInfo& info = LineInfo(line);
  return ((bus & info.bit) != 0) != info.inverted ? 1 : 0;
}

// The bus byte with the line set to carry a chip-side level (non-zero = high).
constexpr std::uint8_t WithLevel(std::uint8_t bus, BusLine line, int level) {
  const BusLineInfo& info = LineInfo(line);
  const bool setBit = (level != 0) != info.inverted;
  return setBit ? static_cast<std::uint8_t>(bus | info.bit) : static_cast<std::uint8_t>(bus & ~info.bit);
}

// Every line is an output but the inputs of the table (D0 and D6, unused,
// are driven low).
constexpr std::uint8_t IdleDirectionMask() {
  std::uint8_t mask = 0xFF;
  for (const BusLineInfo& info : kBusLines) {
    if (!info.output) mask = static_cast<std::uint8_t>(mask & ~info.bit);
  }
  return mask;
}

inline constexpr std::uint8_t kIdleDirectionMask = IdleDirectionMask();
inline constexpr std::uint8_t kBitBangMode = 0xFF;

static_assert(kIdleDirectionMask == 0xF7);
static_assert(LevelOn(BusLine::TrigB, 0x00) == 1 && LevelOn(BusLine::Power, 0x02) == 1);

}  // namespace quillon
