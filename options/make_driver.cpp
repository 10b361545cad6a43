#include "options/make_driver.h"

#include <string>
#include <utility>

#include "link/trace_driver.h"

namespace quillon {

MadeDriver MakeDriver(const KitOptions& options, Clock& clock, const SimKitOptions& simStart) {
  MadeDriver made;
  const DriverRow* row = FindDriver(options.driver);
  if (row == nullptr) {
    made.error = "unknown driver '" + options.driver + "' (" + DriverNameList() + ")";
    return made;
  }
  made = row->make(DriverSettings{clock, MakeSimBench(options.sim, simStart)});
  if (!made.driver || options.tracePath.empty()) return made;

  std::unique_ptr<Driver> traced = TraceDriver::Create(std::move(made.driver), clock, options.tracePath, made.error);
  made.driver = std::move(traced);
  if (!made.driver) {
    made.sim = nullptr;  // went with the driver
    made.badTrace = true;
  }
  return made;
}

}  // namespace quillon
