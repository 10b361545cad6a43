#pragma once
// The chain the panel's session builds over a driver (binding, pin driver,
// frames, chip operations), with the bus traced to a file, and the pins
// reachable by hand. The only place these tests depend on how the core is
// wired.

#include <memory>
#include <string>

#include "chip/kit.h"
#include "chip/timer_chip.h"
#include "link/clock.h"
#include "link/notices.h"
#include "link/trace_driver.h"
#include "tests/support/bus_chain.h"

namespace quillon::test {

struct KitChain {
  // The driver and the clock must outlive the chain; the trace file is
  // complete once the chain is gone.
  KitChain(Driver& driver, Clock& clock, const std::string& tracePath)
      : trace(TraceDriver::Create(driver, clock, tracePath, traceError)),
        bus(trace ? static_cast<Driver&>(*trace) : driver, clock) {}

  // Binds the traced driver and opens device 0; the open's status.
  FT_STATUS Open() {
    if (!trace || !bus.binding.LoadD2xx(*trace, notices)) return FT_OTHER_ERROR;
    return bus.binding.D2xxOpen(0, notices);
  }
  // As the panel starts: the link, then the supply on.
  void Start() {
    pins.LinkStart();
    pins.SetPower(1);
    notices.Append(pins.TakeReport().notices);
  }
  // As the session closes: the link idle and purged, then the trace's end.
  void Shutdown() {
    pins.LinkShutdown();
    notices.Append(pins.TakeReport().notices);
    if (trace) trace->Finish();
  }
  std::string OpenFailureDetail(FT_STATUS status) const { return bus.binding.DescribeOpenFailure(status); }

  Notices notices;  // what opening, starting and shutting down noted, in order
  std::string traceError;
  std::unique_ptr<TraceDriver> trace;
  BusChain bus;
  PinDriver& pins = bus.pins;
  Frames& frames = bus.frames;
  TimerChip chip{pins, frames, Kit::NoCursor()};
};

}  // namespace quillon::test
