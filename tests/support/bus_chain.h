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

#include "chip/frames.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/driver.h"
#include "link/notices.h"
#include "link/pin_driver.h"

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

}  // namespace quillon::test
