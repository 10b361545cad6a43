#pragma once
// Builds the driver the command line asks for, from the driver table.
// Qt-free. The clock is the one the rest of the program uses, so a
// simulated kit runs on the same time.

#include "app/command_line.h"
#include "options/driver_table.h"
#include "link/clock.h"

namespace quillon::app {

using DriverChoice = MadeDriver;

// The driver that talks to the kit (or stands in for it).
DriverChoice MakeBaseDriver(const Options& options, Clock& clock);

// The driver the panel runs on: the base driver, with a trace around it
// when one is asked for.
DriverChoice MakeDriver(const Options& options, Clock& clock);

}  // namespace quillon::app
