#include "app/driver_choice.h"

namespace quillon::app {
namespace {

DriverChoice Make(const Options& options, Clock& clock, const std::string& tracePath) {
  DriverSettings settings{clock};
  if (const auto part = ParseChipPart(options.simPart)) settings.simPart = *part;
  return quillon::MakeDriver(options.driver, settings, tracePath);
}

}  // namespace

DriverChoice MakeBaseDriver(const Options& options, Clock& clock) { return Make(options, clock, {}); }

DriverChoice MakeDriver(const Options& options, Clock& clock) { return Make(options, clock, options.tracePath); }

}  // namespace quillon::app
