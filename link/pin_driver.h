#pragma once
// The eight data-bus lines as named signals. Write-through: every level
// change is one single-byte write of the whole latch, then one pacing step
// on D7. The USB traffic itself is what spaces the protocol's steps.

#include <cstdint>

#include "link/bus_lines.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/report.h"

namespace quillon {


// Remembered logical levels: 1 = high (inactive for Reset-B and Trig-B;
// supply on for PowerOn), 0 = low.
struct PinLevels {
  int PowerOn = 0;
  int ResetLevel = 1;
  int TrigLevel = 1;
  int EnableLevel = 0;
  int PacingLevel = 0;
  int SenseLevel = 0;
};

class PinDriver {
 public:
  PinDriver(D2xx& d2xx, const Reporter& reporter, Clock& clock)
      : d2xx_(d2xx), reporter_(reporter), clock_(clock) {}

  void SetPower(int level);
  void SetResetB(int level);
  void SetTrigB(int level);
  void SetEnable(int level);
  void Toggle_D7(int count);
  void ReadSense();
  void SleepMs(int milliseconds) { clock_.SleepMs(milliseconds); }

  void LinkReset();
  int LinkStart();
  int LinkShutdown();

  std::uint8_t PinLatch = 0;
  std::uint8_t DirectionMask = 0;
  PinLevels Levels;

 private:
  void SetLine(int& field, int level, std::uint8_t bit, bool inverted);
  void WriteLatch();
  void PacingStep(int level);

  D2xx& d2xx_;
  const Reporter& reporter_;
  Clock& clock_;
};

}  // namespace quillon
