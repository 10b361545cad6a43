#include "app/driver_choice.h"

#include <utility>

#include "link/d2xx_library_driver.h"
#include "link/libftdi_driver.h"
#include "link/trace_driver.h"

#include "sim/sim_kit.h"

namespace quillon::app {
namespace {

DriverChoice Made(std::unique_ptr<Driver> driver) { return DriverChoice{std::move(driver), {}}; }
DriverChoice Failed(std::string error) { return DriverChoice{nullptr, std::move(error)}; }

DriverChoice MakeSimKit(const Options& options, Clock& clock) {
  SimKitOptions simOptions;
  if (!ParseChipPart(options.simPart, simOptions.part)) {
    return Failed("unknown chip part '" + options.simPart + "'");
  }
  return Made(std::make_unique<SimKit>(simOptions, clock));
}

}  // namespace

DriverChoice MakeBaseDriver(const Options& options, Clock& clock) {
  switch (options.driver) {
    case DriverKind::D2xx:
      // The platform's library name, found by the loader's normal search
      // (LD_LIBRARY_PATH on Linux).
      return Made(std::make_unique<D2xxLibraryDriver>());
    case DriverKind::Libftdi:
      if (auto driver = MakeLibftdiDriver()) return Made(std::move(driver));
      return Failed("this build has no libftdi driver; use --driver d2xx or --driver sim");
    case DriverKind::Sim:
      return MakeSimKit(options, clock);
  }
  return Failed("no driver");
}

DriverChoice MakeDriver(const Options& options, Clock& clock) {
  DriverChoice base = MakeBaseDriver(options, clock);
  if (!base.driver || options.tracePath.empty()) return base;
  // The file is opened here, before any window and before the bus is touched.
  std::string error;
  std::unique_ptr<Driver> traced = TraceDriver::Create(std::move(base.driver), clock, options.tracePath, error);
  if (!traced) return Failed(error);
  return Made(std::move(traced));
}

}  // namespace quillon::app
