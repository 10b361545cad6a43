#include "link/pin_driver.h"

#include <cstdio>

namespace quillon {

void PinDriver::WriteLatch() {
  if (failed_) return;
  UCHAR buffer = PinLatch;
  DWORD written = 0;  // not looked at: the status alone tells success
  if (d2xx_.D2xxWrite(&buffer, 1, &written) != FT_OK) {
    failed_ = true;
    failure_ = LinkFailure{kWriteFailedMessage, d2xx_.LastDriverError()};
  }
}

void PinDriver::SetLine(int& field, int level, BusLine line) {
  if (failed_) return;
  field = level;
  // Any non-zero level counts as high; the field keeps the value given.
  PinLatch = WithLevel(PinLatch, line, level);
  WriteLatch();
  Toggle_D7(1);
}

void PinDriver::SetPower(int level) { SetLine(Levels.PowerOn, level, BusLine::Power); }
void PinDriver::SetTrigB(int level) { SetLine(Levels.TrigLevel, level, BusLine::TrigB); }
void PinDriver::SetResetB(int level) { SetLine(Levels.ResetLevel, level, BusLine::ResetB); }
void PinDriver::SetEnable(int level) { SetLine(Levels.EnableLevel, level, BusLine::Enable); }

void PinDriver::PacingStep(int level) {
  if (failed_) return;
  Levels.PacingLevel = level;
  DirectionMask = static_cast<std::uint8_t>(DirectionMask | BitOf(BusLine::Pacing));
  if (d2xx_.D2xxSetBitMode(DirectionMask, kBitBangMode) != FT_OK) {
    ++failedCalls_;
    reporter_.Show("Could not enable Bit-Bang mode.");
    return;
  }
  PinLatch = WithLevel(PinLatch, BusLine::Pacing, level);
  WriteLatch();
}

void PinDriver::Toggle_D7(int count) {
  for (int i = 0; i < count && !failed_; ++i) PacingStep(Levels.PacingLevel == 0 ? 1 : 0);
}

void PinDriver::ReadSense() {
  if (failed_) return;
  UCHAR lines = 0;
  if (d2xx_.D2xxGetBitMode(&lines) != FT_OK) {
    ++failedCalls_;
    reporter_.Show("Error reading data bus in Bit-Bang mode.");
    return;
  }
  Levels.SenseLevel = LevelOn(BusLine::Sense, lines);
}

void PinDriver::LinkReset() {
  if (failed_) return;
  DirectionMask = kIdleDirectionMask;
  PinLatch = 0x00;
  SetPower(0);
  if (failed_) return;
  if (d2xx_.D2xxSetBitMode(DirectionMask, kBitBangMode) != FT_OK) {
    ++failedCalls_;
    reporter_.Show("Could not enable Bit-Bang mode.");
  }
  SleepMs(50);
  SetResetB(1);
  SetTrigB(1);
  SetEnable(1);
}

int PinDriver::LinkStart() {
  LinkReset();
  return failed_ ? 1 : 0;
}

int PinDriver::LinkShutdown() {
  LinkReset();
  if (!failed_) d2xx_.D2xxPurge(FT_PURGE_RX);  // status ignored: nothing left to do about it
  // Buffered output of the process reaches its files before the end.
  std::fflush(nullptr);
  return failed_ ? 1 : 0;
}

}  // namespace quillon
