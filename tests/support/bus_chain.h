#pragma once
// The chain below a kit's session, for tests and tools that drive the pins
// and the frames by hand: a binding, a pin driver and the frames over any
// driver, wired as the session wires them.
//   RecordingDriver driver;
//   ManualClock clock;
//   BusChain chain(driver, clock);
//   ASSERT_TRUE(chain.Open());  // bound, device 0 open
//   chain.pins.LinkStart();
//   const BusReport report = chain.pins.TakeReport();
// SimChain is the same on a simulated kit, started in one line.

#include <utility>

#include "chip/frames.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/driver.h"
#include "link/notices.h"
#include "link/pin_driver.h"
#include "sim/sim_kit.h"

namespace quillon::test {

struct BusChain {
  BusChain(Driver& driver, Clock& clock) : driver(driver), pins(binding, clock) {}
  BusChain(const BusChain&) = delete;
  BusChain& operator=(const BusChain&) = delete;

  // Binds the driver and opens device 0, the link not started: true when
  // both went through; what they noted goes to notices.
  bool Open(Notices& notices) { return binding.LoadD2xx(driver, notices) && binding.D2xxOpen(0, notices) == FT_OK; }
  // The same, true only when nothing was noted either.
  bool Open() {
    Notices notices;
    return Open(notices) && notices.Empty();
  }

  Driver& driver;
  D2xxBinding binding;
  PinDriver pins;
  Frames frames{pins};
};

// A simulated kit under a chain of its own, on a manual clock.
struct SimChain {
  explicit SimChain(SimKitOptions options = {}) : kit(std::move(options), clock), chain(kit, clock) {}

  // Bound, device 0 open, the link started, then (if asked) the supply on:
  // true when all went through with nothing to tell.
  bool Start(bool powerOn = true) {
    if (!chain.Open()) return false;
    pins.LinkStart();
    if (powerOn) pins.SetPower(1);
    const BusReport report = pins.TakeReport();
    return report.notices.Empty() && report.refusedCalls == 0 && !report.linkDown;
  }

  ManualClock clock;
  SimKit kit;
  BusChain chain;
  PinDriver& pins = chain.pins;
  Frames& frames = chain.frames;
};

}  // namespace quillon::test
