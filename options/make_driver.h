#pragma once
// The one way both programs make the driver their options ask for: the row
// of the driver table (the simulated kit with its bench, latency and
// faults), with a bus trace around it when --trace names a file.

#include "link/clock.h"
#include "options/driver_table.h"
#include "options/kit_options.h"
#include "sim/sim_kit.h"

namespace quillon {

// simStart: what every simulated kit holds before the options change it;
// a kit of default options otherwise. With a --sim-state file the kit
// starts from the registers it kept instead, and writes them back when the
// session finishes (sim_state_driver.h); a file that cannot be used leaves
// the result without a driver and badStateFile set. The trace file is
// written before anything touches the bus; when it cannot be, the result
// has no driver and badTrace is set.
MadeDriver MakeDriver(const KitOptions& options, Clock& clock, const SimKitOptions& simStart = {});

}  // namespace quillon
