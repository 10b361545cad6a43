#pragma once
// The simulated kit wired up as the panel wires a real one: a manual clock,
// the kit, the binding, the pin driver and the frames. For tests and tools
// that want a working bus in two lines:
//   SimRig rig(reporter, {.part = ChipPart::ZT7410, .config = 0x05});
//   rig.Start();  // driver bound, device 0 open, link idle, supply on

#include "chip/frames.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/pin_driver.h"
#include "link/report.h"
#include "sim/sim_kit.h"

namespace quillon {

struct SimRig {
  explicit SimRig(const Reporter& reporter, SimKitOptions options = {})
      : kit(options, clock), d2xx(reporter), pins(d2xx, reporter, clock), frames(pins) {}

  // 0 when the driver is bound and device 0 open; then the link has been
  // started and, if asked, the supply switched on. 1 after the binding's
  // message otherwise.
  int Start(bool powerOn = true) {
    if (d2xx.LoadD2xx(kit) != 0) return 1;
    if (d2xx.D2xxOpen(0) != FT_OK) return 1;
    pins.LinkStart();
    if (powerOn) pins.SetPower(1);
    return 0;
  }

  ManualClock clock;
  SimKit kit;
  D2xx d2xx;
  PinDriver pins;
  Frames frames;
};

}  // namespace quillon
