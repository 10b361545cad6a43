#pragma once
// The driver a call talks to, made by options/make_driver.h like the
// panel's: a simulated kit starts from the registers --sim-state kept, and
// is in use when another session holds that file.

#include <optional>

#include "options/sim_state.h"
#include "cli/invocation.h"
#include "link/clock.h"
#include "options/make_driver.h"

namespace quillon::cli {

using SessionDriver = MadeDriver;

// inUse: another session holds the state file, and the kit's open fails.
SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock,
                                bool inUse = false);

}  // namespace quillon::cli
