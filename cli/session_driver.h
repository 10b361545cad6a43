#pragma once
// The driver a call talks to, made by options/make_driver.h like the
// panel's: a simulated kit starts from the registers --sim-state kept.

#include <optional>

#include "cli/sim_state.h"
#include "cli/steps.h"
#include "link/clock.h"
#include "options/make_driver.h"

namespace quillon::cli {

using SessionDriver = MadeDriver;

SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock);

}  // namespace quillon::cli
