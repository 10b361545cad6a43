#pragma once
// The operations a user runs on the chip: read and program the
// configuration register, read and program the trim register, drive the
// pins. They take and return plain values; the panel and any other front
// end show the results and the messages (chip/chip_messages.h).

#include <string>

#include "chip/config_decode.h"
#include "chip/frames.h"
#include "chip/wait_cursor.h"
#include "link/pin_driver.h"

namespace quillon {

enum class ChipResult {
  Done,
  PowerOff,       // the supply is off: nothing was done
  VerifyFailed,   // the register read back differs from what was programmed
  NoInternalCap,  // trim programming on a part without the 'C' suffix
  LinkFailed,     // a bus write failed: the link is gone (PinDriver::Failure())
  BusFailed,      // a bit-mode setting or pin read failed where the operation
                  // cannot go on safely: nothing was written
};

class TimerChip {
 public:
  static constexpr int kMaxReadAttempts = 10;
  static constexpr int kReadPauseMs = 50;

  TimerChip(PinDriver& pins, Frames& frames, WaitCursor& cursor)
      : pins_(pins), frames_(frames), cursor_(cursor) {}

  // The configuration to program, as the radio choices edit it; each
  // choice changes its own bits only. Bits 6 and 7 stay 0.
  void ChooseCounter(int code);  // 0..6
  void ChooseMonostable(bool monostable);
  void ChooseLowPower(bool lowPower);
  void ChooseLowTrip(bool lowTrip);
  void Choose(const ConfigRegister& config) { ConfigByte = config.Encode(); }
  ConfigRegister Chosen() const { return ConfigRegister::Decode(static_cast<std::uint8_t>(ConfigByte)); }

  // Reads the configuration register until two reads agree (at most ten),
  // decodes it and pulses Reset-B. PowerOff when the supply is off.
  ChipResult ReadDevice(ConfigReadout& readout);
  // Writes ConfigByte, resets the chip, reads back; VerifyFailed when
  // bits 0-6 differ (the read-out is filled either way).
  ChipResult ProgramDevice(ConfigReadout& readout);

  // The trim register's setting as "%4d" of code - 127 (also in LastTrim).
  std::string TrimRead();
  // Programs TrimValue + 127 on a ZT7410C and verifies all eight bits; on a
  // part without the capacitor nothing is written (NoInternalCap).
  ChipResult TrimProgram(std::string& trimReadText);

  // Reads a register until two consecutive reads agree; the result is left
  // in the frames' ReadBits. Returns the number of reads made.
  int ReadAgreed(int registerAddress);

  int ConfigByte = 0;
  int HasInternalCap = 0;
  int TrimValue = 0;  // held within -127..+127
  int LastReadCount = 0;
  bool LastReadAgreed = false;  // the latest ReadAgreed ended on two reads that agree
  ConfigRegister LastConfig;  // of the latest configuration read
  int LastTrim = 0;           // of the latest trim read: code - 127

  bool LinkFailed() const { return pins_.LinkFailed(); }
  // Bit-mode settings and pin reads that failed during the latest operation
  // (its result may still say Done: a front end must not call that success).
  int FailedBusCalls() const { return pins_.FailedCalls() - failedAtStart_; }

 private:
  void BeginOperation() { failedAtStart_ = pins_.FailedCalls(); }
  ChipResult ReadConfig(ConfigReadout& readout);
  std::string ReadTrim();
  void PulseReset();
  void WriteRegister(int registerAddress, int data, WaitCursorScope& busy);

  PinDriver& pins_;
  Frames& frames_;
  WaitCursor& cursor_;
  int failedAtStart_ = 0;
};

// A single negative pulse on Trig-B; it ends high.
void NegPulse(PinDriver& pins);

}  // namespace quillon
