#pragma once
// The simulated chip's registers kept in a small JSON file between calls
// (quillonctl's --sim-state), so a test can set a chip up, run several
// calls on it and look at what it holds afterwards:
//
//   {"part": "ZT7410C", "config": 131, "trim_code": 139, "bus_writes": 412}
//
// "config" is the byte a read shows (bit 7: the part), "trim_code" the trim
// register (the trim value + 127). "bus_writes" is written only: the bus
// writes of the latest call.

#include <cstdint>
#include <optional>
#include <string>

#include "chip/config_register.h"
#include "link/kept_file.h"
#include "sim/sim_kit.h"

namespace quillon {

struct SimState {
  ChipPart part = ChipPart::ZT7410C;
  std::uint8_t config = 0;
  std::uint8_t trimCode = 127;
};

struct SimStateLoad {
  std::optional<SimState> state;  // empty when the file does not exist yet
  std::string error;              // a file that exists but cannot be used
};

// Read up to 1 MiB, strictly (chip/strict_json.h): a zero byte, a key
// given twice or anything after the document is refused with its line. An
// empty file holds no state yet (the lock of a session makes it).
SimStateLoad LoadSimState(const std::string& path);
// The same for the file's text; errors begin with where (the path and ": ").
SimStateLoad ParseSimState(const std::string& text, const std::string& where);
std::string FormatSimState(const SimState& state, int busWrites);
// Written beside the path and renamed over it (link/kept_file.h).
bool SaveSimState(const std::string& path, const SimState& state, int busWrites, std::string& error);
bool SaveSimState(KeptFile& file, const SimState& state, int busWrites, std::string& error);

// The simulated kit as the state file left it; the options change it from
// there (--sim-part, --sim-config and --sim-trim override what it holds).
SimKitOptions SimKitOf(const SimState& state);

// What the simulated kit holds now.
SimState StateOf(const SimKit& kit);

}  // namespace quillon
