#include "link/pin_driver.h"

#include <cstdio>

namespace quillon {

void PinDriver::WriteLatch() {
  UCHAR buffer = PinLatch;
  DWORD written = 0;  // not looked at: the status alone tells success
  if (d2xx_.D2xxWrite(&buffer, 1, &written) != FT_OK) {
    reporter_.Fatal("Error writing data to target.", 1);
  }
}

void PinDriver::SetLine(int& field, int level, std::uint8_t bit, bool inverted) {
  field = level;
  // Any non-zero level counts as high; the field keeps the value given.
  const bool setBit = (level != 0) != inverted;
  PinLatch = setBit ? static_cast<std::uint8_t>(PinLatch | bit)
                    : static_cast<std::uint8_t>(PinLatch & ~bit);
  WriteLatch();
  Toggle_D7(1);
}

void PinDriver::SetPower(int level) { SetLine(Levels.PowerOn, level, kPowerBit, false); }
void PinDriver::SetTrigB(int level) { SetLine(Levels.TrigLevel, level, kTrigBit, true); }
void PinDriver::SetResetB(int level) { SetLine(Levels.ResetLevel, level, kResetBit, true); }
void PinDriver::SetEnable(int level) { SetLine(Levels.EnableLevel, level, kEnableBit, true); }

void PinDriver::PacingStep(int level) {
  Levels.PacingLevel = level;
  DirectionMask = static_cast<std::uint8_t>(DirectionMask | kPacingBit);
  if (d2xx_.D2xxSetBitMode(DirectionMask, kBitBangMode) != FT_OK) {
    reporter_.Show("Could not enable Bit-Bang mode.");
    return;
  }
  PinLatch = level ? static_cast<std::uint8_t>(PinLatch | kPacingBit)
                   : static_cast<std::uint8_t>(PinLatch & ~kPacingBit);
  WriteLatch();
}

void PinDriver::Toggle_D7(int count) {
  for (int i = 0; i < count; ++i) PacingStep(Levels.PacingLevel == 0 ? 1 : 0);
}

void PinDriver::ReadSense() {
  UCHAR lines = 0;
  if (d2xx_.D2xxGetBitMode(&lines) != FT_OK) {
    reporter_.Show("Error reading data bus in Bit-Bang mode.");
    return;
  }
  Levels.SenseLevel = (lines & kSenseBit) ? 0 : 1;
}

void PinDriver::LinkReset() {
  DirectionMask = kIdleDirectionMask;
  PinLatch = 0x00;
  SetPower(0);
  if (d2xx_.D2xxSetBitMode(DirectionMask, kBitBangMode) != FT_OK) {
    reporter_.Show("Could not enable Bit-Bang mode.");
  }
  SleepMs(50);
  SetResetB(1);
  SetTrigB(1);
  SetEnable(1);
}

int PinDriver::LinkStart() {
  LinkReset();
  return 0;
}

int PinDriver::LinkShutdown() {
  LinkReset();
  d2xx_.D2xxPurge(FT_PURGE_RX);  // status ignored: nothing left to do about it
  // Buffered output of the process reaches its files before the end.
  std::fflush(nullptr);
  return 0;
}

}  // namespace quillon
