#include "tests/trace/read_device_trace.h"

#include "chip/frames.h"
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
    d2xx.LoadD2xx(*trace);
    d2xx.D2xxOpen(0);
    pins.LinkStart();
    pins.SetPower(1);
    do {
      pins.SleepMs(50);
      frames.ReadFrame(kConfigRegister, kOpcodeRead);
      run.attempts.push_back(frames.ReadBits);
    } while (run.attempts.size() < 10 &&
             (run.attempts.size() < 2 || run.attempts.back() != run.attempts[run.attempts.size() - 2]));
    pins.SetResetB(0);
    pins.SetResetB(1);
  }
  trace.reset();
  run.counts = kit.Counts();
  run.finalLatch = kit.Latch();
  return run;
}

}  // namespace quillon::test
