#pragma once
// The configuration register as a typed value, with its encoding in one
// place: bits 0-2 counter multiplier, 3 monostable, 4 low power, 5 low trip
// levels, 6 unused (programmed 0), 7 the part (set on a ZT7410C, which has
// the internal trim capacitor; read only).
//
// Every field has a name for people and files ("1K", "monostable") and a
// number (its bits); names are parsed without regard to letter case.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillon {

enum class ChipPart : std::uint8_t { ZT7410, ZT7410C };
enum class Counter : std::uint8_t { X1, X10, X100, X1K, X10K, X100K, X1M, None };
enum class OpMode : std::uint8_t { Astable, Monostable };
enum class PowerMode : std::uint8_t { Micro, Low };
enum class TripLevels : std::uint8_t { Standard, Low };

struct ConfigRegister {
  Counter counter = Counter::X1;
  OpMode mode = OpMode::Astable;
  PowerMode power = PowerMode::Micro;
  TripLevels trip = TripLevels::Standard;
  ChipPart part = ChipPart::ZT7410;  // read only: never programmed

  static ConfigRegister Decode(std::uint8_t byte);
  // The byte to program: bits 0-5; bits 6 and 7 are 0.
  std::uint8_t Encode() const;

  friend bool operator==(const ConfigRegister&, const ConfigRegister&) = default;
};

inline constexpr std::uint8_t kProgrammableConfigBits = 0x3F;
inline constexpr std::uint8_t kPartBit = 0x80;
// Bit 6 has no setting and is programmed 0; a chip may still read it set
// (a blank chip reads all ones), and a settings file keeps it then.
inline constexpr std::uint8_t kUnusedConfigBit = 0x40;

// Names, in the order of the enumerators.
std::span<const std::string_view> ChipPartNames();   // "ZT7410", "ZT7410C"
std::span<const std::string_view> CounterNames();    // "1" ... "1M" (no name for None)
std::span<const std::string_view> OpModeNames();     // "astable", "monostable"
std::span<const std::string_view> PowerModeNames();  // "micro", "low"
std::span<const std::string_view> TripLevelNames();  // "standard", "low"

std::string_view NameOf(ChipPart part);
std::string_view NameOf(Counter counter);  // "none" for the code without a multiplier
std::string_view NameOf(OpMode mode);
std::string_view NameOf(PowerMode power);
std::string_view NameOf(TripLevels trip);

std::optional<ChipPart> ParseChipPart(std::string_view name);
std::optional<Counter> ParseCounter(std::string_view name);  // "1".."1M", also "1k" etc.
std::optional<OpMode> ParseOpMode(std::string_view name);
std::optional<PowerMode> ParsePowerMode(std::string_view name);
std::optional<TripLevels> ParseTripLevels(std::string_view name);

}  // namespace quillon
