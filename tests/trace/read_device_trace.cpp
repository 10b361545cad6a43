#include "tests/trace/read_device_trace.h"

#include "chip/bit_string.h"
#include "chip/kit.h"
#include "link/clock.h"
#include "link/trace_driver.h"

namespace quillon::test {

ReadDeviceRun RecordReadDevice(const std::string& path, const SimKitOptions& options) {
  ReadDeviceRun run;
  ManualClock clock;
  SimKit kit(options, clock);
  auto trace = TraceDriver::Create(kit, clock, path, run.error);
  if (!trace) return run;
  {
    Kit session(*trace, clock);
    session.Open();
    session.Chip().SetPower(1);
    const auto read = session.Chip().ReadDevice();
    if (read.value) {
      // Bit i in character i, as the sense line carries them.
      run.attempts.assign(static_cast<std::size_t>(read.value->reads), ToBitString(read.value->byte).substr(0, 8));
    }
  }
  trace.reset();
  run.counts = kit.Counts();
  run.finalLatch = kit.Latch();
  return run;
}

}  // namespace quillon::test
