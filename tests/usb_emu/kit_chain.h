#pragma once
// The chain the panel builds over a driver: the binding, the pin driver, the
// frames and the chip operations, with the bus traced to a file. The only
// place these tests depend on how the core is wired together.

#include <memory>
#include <string>

#include "chip/frames.h"
#include "chip/timer_chip.h"
#include "chip/wait_cursor.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/pin_driver.h"
#include "link/trace_driver.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {

struct KitChain {
  // The driver and the clock must outlive the chain; the trace file is
  // complete once the chain is gone.
  KitChain(Driver& driver, Clock& clock, const std::string& tracePath)
      : trace(TraceDriver::Create(driver, clock, tracePath, traceError)), pins(d2xx, messages, clock) {}

  // Binds the traced driver and opens device 0; the open's status.
  FT_STATUS Open() {
    if (!trace || d2xx.LoadD2xx(*trace) != 0) return FT_OTHER_ERROR;
    return d2xx.D2xxOpen(0);
  }
  // As the panel starts: the link, then the supply on.
  void Start() {
    pins.LinkStart();
    pins.SetPower(1);
  }
  void Shutdown() { pins.LinkShutdown(); }
  std::string OpenFailureDetail(FT_STATUS status) const { return d2xx.DescribeOpenFailure(status); }

  RecordingReporter messages;
  std::string traceError;
  std::unique_ptr<TraceDriver> trace;
  D2xx d2xx{messages};
  PinDriver pins;
  Frames frames{pins};
  NoWaitCursor cursor;
  TimerChip chip{pins, frames, cursor};
};

}  // namespace quillon::test
