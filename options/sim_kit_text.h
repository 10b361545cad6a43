#pragma once
// What a simulated kit is set up with, as key=value texts. The same keys
// serve --sim-kit SERIAL,key=value,... and the short options on the kit
// every other starts from (--sim-trim N is trim=N):
//
//   part=ZT7410|ZT7410C   the chip in the socket
//   config=N              configuration bits 0 to 6
//   trim=N                trim value, -127 to 127
//   fail-write=N          bus write N fails (1-based) and the kit is
//                         unplugged from then on, as if pulled mid-frame
//   fail-pin-read=N       read N of the bus lines fails (1-based)
//   stuck=MASK:VALUE      configuration bits of MASK always read as VALUE
//   flicker=MASK          configuration bits that never read the same twice
//   plug=TIME             plugged in TIME after the program's start (2s,
//                         1.5s, 500ms); listed from then on
//   unplug=TIME           pulled out TIME after the program's start
//
// The numbers and their ranges are those of option_ranges.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chip/config_register.h"
#include "sim/sim_kit.h"

namespace quillon {

// The keys given for one kit; what none names stays as the kit was.
struct SimKitChanges {
  struct Stuck {
    std::uint8_t mask = 0;
    std::uint8_t value = 0;  // only bits of mask
    bool operator==(const Stuck&) const = default;
  };
  std::optional<ChipPart> part;
  std::optional<std::uint8_t> config;
  std::optional<int> trim;  // the value, not the register's code
  std::optional<int> failWriteAt;
  std::optional<int> failPinReadAt;
  std::optional<Stuck> stuck;
  std::optional<std::uint8_t> flickerMask;
  std::optional<std::int64_t> plugMicros;
  std::optional<std::int64_t> unplugMicros;

  bool operator==(const SimKitChanges&) const = default;
};

// part, config, trim, fail-write, fail-pin-read, stuck, flicker, plug, unplug.
std::span<const std::string_view> SimKeyNames();

// Reads one key's value into changes. Empty when it could be used, else
// what is wrong with it (the caller names the option or kit).
std::string ParseSimKey(std::string_view key, std::string_view value, SimKitChanges& changes);

void ApplySimKitChanges(const SimKitChanges& changes, SimKitOptions& kit);

// One --sim-kit text: a serial number, then ",key=value" any number of times.
struct SimKitText {
  std::string serial;
  SimKitChanges changes;

  bool operator==(const SimKitText&) const = default;
};

// Empty when the text could be read into kit, else what is wrong with it.
std::string ParseSimKitText(std::string_view text, SimKitText& kit);

}  // namespace quillon
