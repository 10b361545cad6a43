#pragma once
// The simulated kit in a session, for tests and tools that want a working
// bus in two lines:
//   SimRig rig({.internalCap = false, .config = 0x05});
//   rig.Start();  // driver bound, device 0 open, link started, supply on
// The session is an ordinary Kit on a manual clock; the SimKit stays
// reachable for looking at the board and the chip.

#include "chip/kit.h"
#include "link/clock.h"
#include "sim/sim_kit.h"

namespace quillon {

struct SimRig {
  explicit SimRig(SimKitOptions options = {}, WaitCursor& cursor = Kit::NoCursor())
      : kit(options, clock), session(kit, clock, cursor) {}

  // The kit opened and the link started, then (if asked) the supply on.
  Outcome<> Start(bool powerOn = true) {
    Outcome<> outcome = session.Open();
    if (outcome.Succeeded() && powerOn) outcome.Absorb(chip.SetPower(1));
    return outcome;
  }

  ManualClock clock;
  SimKit kit;
  Kit session;
  TimerChip& chip = session.Chip();
  const PinDriver& pins = session.Pins();
};

}  // namespace quillon
