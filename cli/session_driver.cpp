#include "cli/session_driver.h"

#include <utility>

#include "chip/driver_table.h"
#include "link/trace_driver.h"

namespace quillon::cli {

SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock) {
  SessionDriver made;
  if (options.driver == "sim") {
    made.sim = std::make_unique<SimKit>(MakeSimKitOptions(options.sim, kept), clock);
    made.driver = made.sim.get();
  } else {
    MadeDriver table = MakeDriver(options.driver, DriverSettings{clock});
    if (!table.driver) {
      made.error = table.error;
      return made;
    }
    made.owned = std::move(table.driver);
    made.driver = made.owned.get();
  }
  if (options.tracePath.empty()) return made;

  std::unique_ptr<TraceDriver> trace =
      made.sim ? TraceDriver::Create(*made.sim, clock, options.tracePath, made.error)
               : TraceDriver::Create(std::move(made.owned), clock, options.tracePath, made.error);
  made.driver = trace.get();
  made.badTrace = trace == nullptr;
  made.owned = std::move(trace);
  return made;
}

}  // namespace quillon::cli
