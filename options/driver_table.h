#pragma once
// Every driver the kit can be reached through, as one table: its name on
// the command line, one line for --help, and how to make it. Both command
// lines take --driver and write their help from here; adding a driver is
// its own file and one row in driver_table.cpp.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "chip/config_register.h"
#include "link/clock.h"
#include "link/driver.h"
#include "sim/sim_kit.h"

namespace quillon {

// What a driver may need to be made.
struct DriverSettings {
  Clock& clock;                            // the session's time (the simulated kit runs on it)
  ChipPart simPart = ChipPart::ZT7410C;    // the simulated kit's chip
  SimBench simBench = {};                  // several simulated kits; none: one of simPart
};

struct MadeDriver {
  std::unique_ptr<Driver> driver;  // null when error is set
  std::string error;               // one line for the user
};

struct DriverRow {
  std::string_view name;
  std::string_view description;
  MadeDriver (*make)(const DriverSettings& settings);
};

std::span<const DriverRow> DriverTable();
const DriverRow* FindDriver(std::string_view name);  // null for an unknown name

// libftdi on Linux, the vendor's library on Windows.
std::string_view DefaultDriverName();

// "d2xx, libftdi or sim", for messages.
std::string DriverNameList();

// The driver of that name with a bus trace around it when tracePath is not
// empty (the file is written before anything touches the bus).
MadeDriver MakeDriver(std::string_view name, const DriverSettings& settings, const std::string& tracePath = {});

}  // namespace quillon
