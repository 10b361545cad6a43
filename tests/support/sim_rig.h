#pragma once
// The simulated kit in a session, for tests and tools that want a working
// bus in two lines:
//   SimRig rig(reporter, {.internalCap = false, .config = 0x05});
//   rig.Start();  // driver bound, device 0 open, link started, supply on
// The session is an ordinary Kit on a manual clock; the SimKit stays
// reachable for looking at the board and the chip.

#include "chip/kit.h"
#include "link/clock.h"
#include "link/report.h"
#include "sim/sim_kit.h"

namespace quillon {

struct SimRig {
  explicit SimRig(const Reporter& reporter, SimKitOptions options = {}, WaitCursor& cursor = Kit::NoCursor())
      : kit(options, clock), session(kit, reporter, clock, cursor) {}

  // 0 when the kit opened and the link started (then, if asked, the supply
  // is on); 1 otherwise, after the binding's messages.
  int Start(bool powerOn = true) {
    if (!session.Open().Ok()) return 1;
    if (powerOn) pins.SetPower(1);
    return pins.LinkFailed() ? 1 : 0;
  }

  ManualClock clock;
  SimKit kit;
  Kit session;
  D2xx& d2xx = session.Link();
  PinDriver& pins = session.Pins();
  Frames& frames = session.GetFrames();
  TimerChip& chip = session.Chip();
};

}  // namespace quillon
