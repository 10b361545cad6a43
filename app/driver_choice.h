#pragma once
// Builds the driver the command line asks for. Qt-free. The clock is the one
// the rest of the program uses, so a simulated kit runs on the same time.

#include <memory>
#include <string>

#include "app/command_line.h"
#include "link/clock.h"
#include "link/driver.h"

namespace quillon::app {

struct DriverChoice {
  std::unique_ptr<Driver> driver;  // null when error is set
  std::string error;               // one line for the user
};

// The driver that talks to the kit (or stands in for it).
DriverChoice MakeBaseDriver(const Options& options, Clock& clock);

// The driver the panel runs on: the base driver, with whatever wraps it.
DriverChoice MakeDriver(const Options& options, Clock& clock);

}  // namespace quillon::app
