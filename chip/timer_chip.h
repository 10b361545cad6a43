#pragma once
// The operations a user runs on the chip: read and program the
// configuration register, read and program the trim register, drive the
// pins. Each takes plain values and returns one outcome (chip/outcome.h):
// what it read, the messages for the user and how the bus fared. The chip
// keeps no state of its own; what to program is the caller's.

#include <cstdint>
#include <optional>

#include "chip/frames.h"
#include "chip/outcome.h"
#include "chip/wait_cursor.h"
#include "link/pin_driver.h"

namespace quillon {

// A register read until two reads in a row agree (at most ten).
struct RegisterRead {
  std::uint8_t byte = 0;  // the byte that agreed, or the tenth when none did
  int reads = 0;
  bool agreed = false;

  friend bool operator==(const RegisterRead&, const RegisterRead&) = default;
};

struct ConfigProgramming {
  std::uint8_t programmed = 0;           // the byte written
  std::optional<RegisterRead> readBack;  // empty when it stopped before the read-back
};

struct TrimProgramming {
  int value = 0;                         // the trim setting, -127..127 (128 for code 255)
  std::uint8_t code = 0;                 // what was (to be) written: value + 127
  std::optional<bool> internalCap;       // what the part check read; empty when it did not get that far
  std::optional<RegisterRead> readBack;  // empty when nothing was written
};

class TimerChip {
 public:
  static constexpr int kMaxReadAttempts = 10;
  static constexpr int kReadPauseMs = 50;

  TimerChip(PinDriver& pins, Frames& frames, WaitCursor& cursor) : pins_(pins), frames_(frames), cursor_(cursor) {}

  // Reads the configuration register until two reads agree (at most ten)
  // and pulses Reset-B. PowerOff (and no value) when the supply is off.
  Outcome<std::optional<RegisterRead>> ReadDevice();
  // Writes the byte (bits 0-5 as the panel programs them, bit 6 only when
  // the caller restores a chip that held it; 7 is 0), resets the chip, reads
  // it back; VerifyFailed when bits 0-6 read back differ.
  Outcome<ConfigProgramming> ProgramDevice(std::uint8_t config);

  // The trim register, read until two reads agree.
  Outcome<std::optional<RegisterRead>> TrimRead();
  // Programs value + 127 on a ZT7410C and verifies all eight bits; on a
  // part without the capacitor nothing is written (NoInternalCap), and a
  // part check that a refused call spoiled writes nothing either.
  Outcome<TrimProgramming> TrimProgram(int value);
  // The same for a register code of 0..255: code 255 (a trim of 128) is
  // one no entry gives, but a chip can hold it and a settings file keeps it.
  Outcome<TrimProgramming> TrimProgramCode(std::uint8_t code);

  // The pins, as the user drives them.
  Outcome<> SetPower(int level);
  Outcome<> SetResetB(int level);
  Outcome<> SetTrigB(int level);
  // A single negative pulse on Trig-B; it ends high.
  Outcome<> NegPulse();

  const PinLevels& Levels() const { return pins_.Levels(); }

 private:
  RegisterRead ReadAgreed(int registerAddress);
  std::optional<RegisterRead> ReadConfig();
  RegisterRead ReadTrim();
  void PulseReset();
  void WriteRegister(int registerAddress, int data, WaitCursorScope& busy);
  Outcome<> Pin(void (PinDriver::*set)(int), int level);

  PinDriver& pins_;
  Frames& frames_;
  WaitCursor& cursor_;
};

}  // namespace quillon
