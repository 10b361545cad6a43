/*
 * Builds a driver in layers: the table row's driver innermost, then the one that keeps the
 * simulated kit's state, then the trace. The state file is taken first, because the registers in
 * it decide how the kit starts. A failure at any step gives back a result without a driver.
 */
#include "options/make_driver.h"

#include <memory>
#include <string>
#include <utility>

#include "link/trace_driver.h"
#include "options/sim_state_driver.h"

namespace quillon {

MadeDriver MakeDriver(const KitOptions& options, Clock& clock, const SimKitOptions& simStart) {
  MadeDriver made;
  const DriverRow* row = FindDriver(options.driver);
  if (row == nullptr) {
    made.error = "unknown driver '" + options.driver + "' (" + DriverNameList() + ")";
    return made;
  }
  // The kit starts from the registers the state file kept.
  SimStateFile state;
  SimKitOptions start = simStart;
  const bool keepsState = row->name == "sim" && !options.simStatePath.empty();
  if (keepsState) {
    if (!TakeSimStateFile(options.simStatePath, state, made.error)) {
      made.badStateFile = true;
      return made;
    }
    if (state.kept) start = SimKitOf(*state.kept);
    // Set after the line above, which replaces start as a whole and would lose the flag.
    start.inUse = state.inUse;
  }
  made = row->make(DriverSettings{clock, MakeSimBench(options.sim, start)});
  if (made.driver && made.sim && keepsState) {
    auto kept = std::make_unique<SimStateDriver>(std::move(made.driver), *made.sim, std::move(state));
    // The object stays where it is when its unique_ptr moves, so this pointer outlasts the move
    // below.
    made.simState = kept.get();
    made.driver = std::move(kept);
  }
  if (!made.driver || options.tracePath.empty()) return made;

  std::unique_ptr<Driver> traced = TraceDriver::Create(std::move(made.driver), clock, options.tracePath, made.error);
  made.driver = std::move(traced);
  if (!made.driver) {
    made.sim = nullptr;  // went with the driver
    made.simState = nullptr;
    made.badTrace = true;
  }
  return made;
}

std::string MadeDriver::FinishError() const { return simState != nullptr ? simState->KeepError() : std::string(); }

}  // namespace quillon
