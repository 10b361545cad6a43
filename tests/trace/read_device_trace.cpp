#include "tests/trace/read_device_trace.h"

#include "chip/frames.h"
#include "chip/timer_chip.h"
#include "chip/wait_cursor.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/pin_driver.h"
#include "link/trace_driver.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {

ReadDeviceRun RecordReadDevice(const std::string& path, const SimKitOptions& options) {
  ReadDeviceRun run;
  RecordingReporter messages;
  ManualClock clock;
  SimKit kit(options, clock);
  auto trace = TraceDriver::Create(kit, clock, path, run.error);
  if (!trace) return run;
  {
    D2xx d2xx(messages);
    PinDriver pins(d2xx, messages, clock);
    Frames frames(pins);
    NoWaitCursor cursor;
    TimerChip chip(pins, frames, cursor);
    d2xx.LoadD2xx(*trace);
    d2xx.D2xxOpen(0);
    pins.LinkStart();
    pins.SetPower(1);
    ConfigReadout readout;
    chip.ReadDevice(readout);
    run.attempts.assign(static_cast<std::size_t>(chip.LastReadCount), frames.ReadBits);
  }
  trace.reset();
  run.counts = kit.Counts();
  run.finalLatch = kit.Latch();
  return run;
}

}  // namespace quillon::test
