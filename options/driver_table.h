#pragma once
// Every driver the kit can be reached through, as one table: its name on
// the command line, one line for --help, and how to make it. Both command
// lines take --driver and write their help from here; adding a driver is
// its own file and one row in driver_table.cpp. make_driver.h makes the
// driver the options ask for.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "link/clock.h"
#include "link/driver.h"
#include "sim/sim_kit.h"

namespace quillon {

class SimStateDriver;

// What a driver may need to be made.
struct DriverSettings {
  Clock& clock;        // the session's time (the simulated kit runs on it)
  SimBench simBench;   // the simulated kits (make_driver.h makes it from the options)
};

struct MadeDriver {
  std::unique_ptr<Driver> driver;  // null when error is set
  std::string error;               // one line for the user
  SimKit* sim = nullptr;           // --driver sim: the simulated kit within driver, to look at afterwards
  bool badTrace = false;           // the error is the trace file's (a usage error), not the driver's
  bool badStateFile = false;       // the error is the --sim-state file's (a usage error), not the driver's
  const SimStateDriver* simState = nullptr;  // --sim-state: within driver, writes the state back

  // What the driver could not write when the session finished (the
  // --sim-state file), naming it; empty when everything was kept.
  std::string FinishError() const;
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

// The table's names as "a, b or c", for messages.
std::string DriverNameList();

}  // namespace quillon
