#include "chip/config_register.h"

#include <array>
#include <cctype>

namespace quillon {
namespace {

constexpr std::array<std::string_view, 2> kPartNames = {"ZT7410", "ZT7410C"};
constexpr std::array<std::string_view, 7> kCounterNames = {"1", "10", "100", "1K", "10K", "100K", "1M"};
constexpr std::array<std::string_view, 2> kModeNames = {"astable", "monostable"};
constexpr std::array<std::string_view, 2> kPowerNames = {"micro", "low"};
constexpr std::array<std::string_view, 2> kTripNames = {"standard", "low"};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

template <typename Enum, std::size_t N>
std::optional<Enum> Find(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (SameIgnoringCase(names[i], name)) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

template <std::size_t N>
std::string_view At(const std::array<std::string_view, N>& names, std::size_t i) {
  return i < N ? names[i] : std::string_view("none");
}

}  // namespace

ConfigRegister ConfigRegister::Decode(std::uint8_t byte) {
  ConfigRegister r;
  r.counter = static_cast<Counter>(byte & 0x07);
  r.mode = (byte & 0x08) ? OpMode::Monostable : OpMode::Astable;
  r.power = (byte & 0x10) ? PowerMode::Low : PowerMode::Micro;
  r.trip = (byte & 0x20) ? TripLevels::Low : TripLevels::Standard;
  r.part = (byte & kPartBit) ? ChipPart::ZT7410C : ChipPart::ZT7410;
  return r;
}

std::uint8_t ConfigRegister::Encode() const {
  unsigned byte = static_cast<unsigned>(counter) & 0x07;
  if (mode == OpMode::Monostable) byte |= 0x08;
  if (power == PowerMode::Low) byte |= 0x10;
  if (trip == TripLevels::Low) byte |= 0x20;
  return static_cast<std::uint8_t>(byte);
}

std::span<const std::string_view> ChipPartNames() { return kPartNames; }
std::span<const std::string_view> CounterNames() { return kCounterNames; }
std::span<const std::string_view> OpModeNames() { return kModeNames; }
std::span<const std::string_view> PowerModeNames() { return kPowerNames; }
std::span<const std::string_view> TripLevelNames() { return kTripNames; }

std::string_view NameOf(ChipPart part) { return At(kPartNames, static_cast<std::size_t>(part)); }
std::string_view NameOf(Counter counter) { return At(kCounterNames, static_cast<std::size_t>(counter)); }
std::string_view NameOf(OpMode mode) { return At(kModeNames, static_cast<std::size_t>(mode)); }
std::string_view NameOf(PowerMode power) { return At(kPowerNames, static_cast<std::size_t>(power)); }
std::string_view NameOf(TripLevels trip) { return At(kTripNames, static_cast<std::size_t>(trip)); }

std::optional<ChipPart> ParseChipPart(std::string_view name) { return Find<ChipPart>(kPartNames, name); }
std::optional<Counter> ParseCounter(std::string_view name) { return Find<Counter>(kCounterNames, name); }
std::optional<OpMode> ParseOpMode(std::string_view name) { return Find<OpMode>(kModeNames, name); }
std::optional<PowerMode> ParsePowerMode(std::string_view name) { return Find<PowerMode>(kPowerNames, name); }
std::optional<TripLevels> ParseTripLevels(std::string_view name) { return Find<TripLevels>(kTripNames, name); }

}  // namespace quillon
