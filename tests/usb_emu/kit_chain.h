#pragma once
// The session the panel builds over a driver, with the bus traced to a
// file. The only place these tests depend on how the core is wired.

#include <memory>
#include <string>

#include "chip/kit.h"
#include "link/clock.h"
#include "link/trace_driver.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {

struct KitChain {
  // The driver and the clock must outlive the chain; the trace file is
  // complete once the chain is gone.
  KitChain(Driver& driver, Clock& clock, const std::string& tracePath)
      : trace(TraceDriver::Create(driver, clock, tracePath, traceError)),
        kit(trace ? static_cast<Driver&>(*trace) : driver, messages, clock) {}

  // Binds the traced driver and opens device 0; the open's status.
  FT_STATUS Open() {
    if (!trace || !kit.Bind()) return FT_OTHER_ERROR;
    return kit.OpenDevice();
  }
  // As the panel starts: the link, then the supply on.
  void Start() {
    kit.StartLink();
    pins.SetPower(1);
  }
  void Shutdown() { kit.Close(); }
  std::string OpenFailureDetail(FT_STATUS status) const { return d2xx.DescribeOpenFailure(status); }

  RecordingReporter messages;
  std::string traceError;
  std::unique_ptr<TraceDriver> trace;
  Kit kit;
  D2xx& d2xx = kit.Link();
  PinDriver& pins = kit.Pins();
  Frames& frames = kit.GetFrames();
  TimerChip& chip = kit.Chip();
};

}  // namespace quillon::test
