#include "chip/timer_chip.h"

#include "chip/bit_string.h"
#include "chip/trim_text.h"

namespace quillon {
namespace {

constexpr int kTrimOffset = 127;

}  // namespace

void TimerChip::ChooseCounter(int code) { ConfigByte = (ConfigByte & 0xF8) | (code & 7); }
void TimerChip::ChooseMonostable(bool on) { ConfigByte = on ? (ConfigByte | 0x08) : (ConfigByte & 0xF7); }
void TimerChip::ChooseLowPower(bool on) { ConfigByte = on ? (ConfigByte | 0x10) : (ConfigByte & 0xEF); }
void TimerChip::ChooseLowTrip(bool on) { ConfigByte = on ? (ConfigByte | 0x20) : (ConfigByte & 0xDF); }

void TimerChip::PulseReset() {
  pins_.SetResetB(0);
  pins_.SetResetB(1);
}

// Every programming: one write frame, 1 ms, a Reset-B pulse, the end of the
// wait cursor, then 5 ms before the caller reads the register back.
void TimerChip::WriteRegister(int registerAddress, int data, WaitCursorScope& busy) {
  frames_.RegisterAddress = registerAddress;
  frames_.Opcode = kOpcodeWrite;
  frames_.WriteFrame(frames_.RegisterAddress, frames_.Opcode, data);
  pins_.SleepMs(1);
  PulseReset();
  busy.End();
  pins_.SleepMs(5);
}

int TimerChip::ReadAgreed(int registerAddress) {
  int reads = 0;
  LastReadAgreed = false;
  for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
    const std::string previous = frames_.ReadBits;
    pins_.SleepMs(kReadPauseMs);
    frames_.RegisterAddress = registerAddress;
    frames_.Opcode = kOpcodeRead;
    frames_.ReadFrame(frames_.RegisterAddress, frames_.Opcode);
    ++reads;
    // The first read compares with an empty result and never agrees.
    LastReadAgreed = frames_.ReadBits == previous;
    if (LastReadAgreed) break;
  }
  LastReadCount = reads;
  return reads;
}

ChipResult TimerChip::ReadDevice(ConfigReadout& readout) {
  BeginOperation();
  return ReadConfig(readout);
}

ChipResult TimerChip::ReadConfig(ConfigReadout& readout) {
  if (pins_.Levels.PowerOn == 0) return ChipResult::PowerOff;
  WaitCursorScope busy(cursor_);
  frames_.ReadBits.clear();
  ReadAgreed(kConfigRegister);
  if (pins_.LinkFailed()) return ChipResult::LinkFailed;
  LastConfig = ConfigFromBits(frames_.ReadBits);
  readout = FormatConfig(LastConfig);
  HasInternalCap = readout.HasInternalCap;
  PulseReset();
  return pins_.LinkFailed() ? ChipResult::LinkFailed : ChipResult::Done;
}

ChipResult TimerChip::ProgramDevice(ConfigReadout& readout) {
  BeginOperation();
  if (pins_.Levels.PowerOn == 0) return ChipResult::PowerOff;
  WaitCursorScope busy(cursor_);
  WriteRegister(kConfigRegister, ConfigByte, busy);
  if (pins_.LinkFailed()) return ChipResult::LinkFailed;
  const ChipResult read = ReadConfig(readout);
  if (read != ChipResult::Done) return read;
  // Bit 7 tells the part type and never takes part; bit 6 does.
  return (FromBitString(frames_.ReadBits) & 0x7F) != ConfigByte ? ChipResult::VerifyFailed
                                                                 : ChipResult::Done;
}

std::string TimerChip::TrimRead() {
  BeginOperation();
  return ReadTrim();
}

std::string TimerChip::ReadTrim() {
  frames_.ReadBits.clear();
  WaitCursorScope busy(cursor_);
  ReadAgreed(kTrimRegister);
  LastTrim = FromBitString(frames_.ReadBits) - kTrimOffset;
  return FormatTrim(LastTrim);
}

ChipResult TimerChip::TrimProgram(std::string& trimReadText) {
  BeginOperation();
  WaitCursorScope busy(cursor_);
  pins_.SleepMs(1);
  frames_.RegisterAddress = kConfigRegister;
  frames_.Opcode = kOpcodeRead;
  frames_.ReadFrame(frames_.RegisterAddress, frames_.Opcode);
  pins_.SleepMs(1);
  if (pins_.LinkFailed()) return ChipResult::LinkFailed;
  // A failed sample repeats the level before it: a part check that missed
  // a bit cannot tell the part, and writing on its strength is unsafe.
  if (FailedBusCalls() > 0) return ChipResult::BusFailed;
  if (frames_.ReadBits.size() < 8 || frames_.ReadBits[7] != '1') {
    HasInternalCap = 0;
    return ChipResult::NoInternalCap;
  }
  HasInternalCap = 1;
  const int code = ClampTrim(TrimValue) + kTrimOffset;
  WriteRegister(kTrimRegister, code, busy);
  if (pins_.LinkFailed()) return ChipResult::LinkFailed;
  trimReadText = ReadTrim();
  if (pins_.LinkFailed()) return ChipResult::LinkFailed;
  return FromBitString(frames_.ReadBits) != code ? ChipResult::VerifyFailed : ChipResult::Done;
}

void NegPulse(PinDriver& pins) {
  pins.SetTrigB(0);
  pins.SetTrigB(1);
}

}  // namespace quillon
