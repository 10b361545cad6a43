#include "tests/trace/read_device_trace.h"

#include "chip/kit.h"
#include "link/clock.h"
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
    Kit session(*trace, messages, clock);
    session.Open();
    session.Pins().SetPower(1);
    ConfigReadout readout;
    session.Chip().ReadDevice(readout);
    run.attempts.assign(static_cast<std::size_t>(session.Chip().LastReadCount), session.GetFrames().ReadBits);
  }
  trace.reset();
  run.counts = kit.Counts();
  run.finalLatch = kit.Latch();
  return run;
}

}  // namespace quillon::test
