#include "link/pin_driver.h"

#include <cstdio>
#include <utility>

namespace quillon {

void PinDriver::WriteLatch() {
  if (failed_) return;
  UCHAR buffer = latch_;
  DWORD written = 0;  // not looked at: the status alone tells success
  if (binding_.D2xxWrite(&buffer, 1, &written, notices_) != FT_OK) {
    failed_ = true;
    failedInSpan_ = true;
    failure_ = LinkFailure{kWriteFailedMessage, binding_.LastDriverError()};
    notices_.Add(kWriteFailedMessage);
  }
}

void PinDriver::SetLine(int& field, int level, BusLine line) {
  if (failed_) return;
  field = level;
  // Any non-zero level counts as high; the field keeps the value given.
  latch_ = WithLevel(latch_, line, level);
  WriteLatch();
  Toggle_D7(1);
}

void PinDriver::SetPower(int level) { SetLine(levels_.PowerOn, level, BusLine::Power); }
void PinDriver::SetTrigB(int level) { SetLine(levels_.TrigLevel, level, BusLine::TrigB); }
void PinDriver::SetResetB(int level) { SetLine(levels_.ResetLevel, level, BusLine::ResetB); }
void PinDriver::SetEnable(int level) { SetLine(levels_.EnableLevel, level, BusLine::Enable); }

// One bit-mode setting with the present mask; a refusal is noted and the
// link goes on.
void PinDriver::SetBitMode() {
  if (binding_.D2xxSetBitMode(mask_, kBitBangMode, notices_) != FT_OK) {
    ++refused_;
    notices_.Add("Could not enable Bit-Bang mode.");
  }
}

void PinDriver::PacingStep(int level) {
  if (failed_) return;
  levels_.PacingLevel = level;
  mask_ = static_cast<std::uint8_t>(mask_ | BitOf(BusLine::Pacing));
  const int refusedBefore = refused_;
  SetBitMode();
  if (refused_ != refusedBefore) return;  // the step ends without its write
  latch_ = WithLevel(latch_, BusLine::Pacing, level);
  WriteLatch();
}

void PinDriver::Toggle_D7(int count) {
  for (int i = 0; i < count && !failed_; ++i) PacingStep(levels_.PacingLevel == 0 ? 1 : 0);
}

void PinDriver::ReadSense() {
  if (failed_) return;
  UCHAR lines = 0;
  if (binding_.D2xxGetBitMode(&lines, notices_) != FT_OK) {
    ++refused_;
    notices_.Add("Error reading data bus in Bit-Bang mode.");
    return;
  }
  levels_.SenseLevel = LevelOn(BusLine::Sense, lines);
}

void PinDriver::LinkReset() {
  if (failed_) return;
  mask_ = kIdleDirectionMask;
  latch_ = 0x00;
  SetPower(0);
  if (failed_) return;
  SetBitMode();
  SleepMs(50);
  SetResetB(1);
  SetTrigB(1);
  SetEnable(1);
}

void PinDriver::LinkStart() { LinkReset(); }

void PinDriver::LinkShutdown() {
  LinkReset();
  if (!failed_) binding_.D2xxPurge(FT_PURGE_RX, notices_);  // status ignored: nothing left to do about it
  // Buffered output of the process reaches its files before the end.
  std::fflush(nullptr);
}

BusReport PinDriver::TakeReport() {
  BusReport report;
  report.notices = std::move(notices_);
  report.refusedCalls = refused_;
  if (failedInSpan_) report.failure = failure_;
  report.linkDown = failed_;
  notices_ = {};
  refused_ = 0;
  failedInSpan_ = false;
  return report;
}

}  // namespace quillon
