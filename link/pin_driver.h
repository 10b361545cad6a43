#pragma once
// The eight data-bus lines as named signals. Write-through: every level
// change is one single-byte write of the whole latch, then one pacing step
// on D7. The USB traffic itself is what spaces the protocol's steps.
//
// A write that fails ends the link for good: from then on no call reaches
// the bus and no sleep is made, and LinkFailed() says why. The caller
// decides what the user sees.

#include <cstdint>
#include <string>

#include "link/bus_lines.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/report.h"

namespace quillon {

// Why the link stopped: the message for the user and the driver's own
// account of the failed call.
struct LinkFailure {
  std::string message;
  DriverError driver;
};

inline constexpr const char* kWriteFailedMessage = "Error writing data to target.";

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
  void SleepMs(int milliseconds) {
    if (!failed_) clock_.SleepMs(milliseconds);
  }

  void LinkReset();
  int LinkStart();
  int LinkShutdown();

  bool LinkFailed() const { return failed_; }
  // Bit-mode settings and pin reads that failed so far (the link goes on
  // after them, with the message shown); operations compare it before and
  // after to tell whether all their bus calls went through.
  int FailedCalls() const { return failedCalls_; }
  const LinkFailure& Failure() const { return failure_; }

  std::uint8_t PinLatch = 0;
  std::uint8_t DirectionMask = 0;
  PinLevels Levels;

 private:
  void SetLine(int& field, int level, BusLine line);
  void WriteLatch();
  void PacingStep(int level);

  D2xx& d2xx_;
  const Reporter& reporter_;
  Clock& clock_;
  bool failed_ = false;
  LinkFailure failure_;
  int failedCalls_ = 0;
};

}  // namespace quillon
