#pragma once
// The driver a call talks to: a row of the driver table, with a bus trace
// around it when --trace asks for one. The simulated kit is built here
// rather than by its row, from the --sim-... options, and stays reachable
// so its registers can be kept after the call.

#include <memory>
#include <optional>
#include <string>

#include "cli/sim_state.h"
#include "cli/steps.h"
#include "link/clock.h"
#include "link/driver.h"
#include "sim/sim_kit.h"

namespace quillon::cli {

struct SessionDriver {
  std::unique_ptr<SimKit> sim;        // --driver sim
  std::unique_ptr<Driver> owned;      // a table driver, or the trace around either
  Driver* driver = nullptr;           // what the kit talks to; null on error
  std::string error;
  bool badTrace = false;              // the trace file could not be written (a usage error)
};

SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock);

}  // namespace quillon::cli
