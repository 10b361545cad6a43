#pragma once
// The eight data-bus lines as named signals. Write-through: every level
// change is one single-byte write of the whole latch, then one pacing step
// on D7. The USB traffic itself is what spaces the protocol's steps.
//
// A write that fails ends the link for good: from then on no call reaches
// the bus and no sleep is made. A refused bit-mode setting or pin read is
// noted and the link goes on. What the calls of one operation came to is
// taken with TakeReport() when the operation ends; the caller decides what
// the user sees.

#include <cstdint>
#include <optional>
#include <string>

#include "link/bus_lines.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/notices.h"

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

// What the bus calls since the last report came to.
struct BusReport {
  Notices notices;                      // the messages, in order, each once with its count
  int refusedCalls = 0;                 // bit-mode settings and pin reads the kit refused
  std::optional<LinkFailure> failure;   // the write that ended the link, when it failed in this span
  bool linkDown = false;                // the link has ended (in this span or before)
};

class PinDriver {
 public:
  PinDriver(D2xxBinding& binding, Clock& clock) : binding_(binding), clock_(clock) {}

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
  void LinkStart();
  // The idle state again, then the purge of the receive buffer.
  void LinkShutdown();

  // What the calls since the last report came to; the next span starts
  // empty (the link's end stays: a link that failed stays down).
  BusReport TakeReport();

  bool LinkFailed() const { return failed_; }
  // The failure that ended the link, once it has.
  const std::optional<LinkFailure>& Failure() const { return failure_; }

  std::uint8_t PinLatch() const { return latch_; }
  std::uint8_t DirectionMask() const { return mask_; }
  const PinLevels& Levels() const { return levels_; }

 private:
  void SetLine(int& field, int level, BusLine line);
  void WriteLatch();
  void PacingStep(int level);
  void SetBitMode();

  D2xxBinding& binding_;
  Clock& clock_;
  std::uint8_t latch_ = 0;
  std::uint8_t mask_ = 0;
  PinLevels levels_;
  bool failed_ = false;
  std::optional<LinkFailure> failure_;
  // The span since the last report.
  Notices notices_;
  int refused_ = 0;
  bool failedInSpan_ = false;
};

}  // namespace quillon
