// The handlers that talk to the chip: the configuration register, the trim
// capacitor and the pins. Each runs its operation in the chip layer, puts
// the result into the fields and pushes them into the controls. A failed
// bus write shows nothing here: the panel ends after the handler.

#include "app/quillon_dlg.h"
#include "chip/chip_messages.h"
#include "chip/trim_text.h"

namespace quillon::app {

void CQuillonDlg::ShowReadout(const ConfigReadout& readout) {
  PartTypeText = readout.PartTypeText;
  CounterText = readout.CounterText;
  OpModeText = readout.OpModeText;
  PowerModeText = readout.PowerModeText;
  TripLevelText = readout.TripLevelText;
}

// Configuration register.

void CQuillonDlg::OnReadDevice() {
  ConfigReadout readout;
  const ChipResult result = chip_.ReadDevice(readout);
  if (result == ChipResult::LinkFailed) return;
  if (result == ChipResult::PowerOff) {
    reporter_.Show(kPowerOffMessage);
    return;
  }
  ShowReadout(readout);
  UpdateData(false);
}

void CQuillonDlg::OnProgramDevice() {
  ConfigReadout readout;
  const ChipResult result = chip_.ProgramDevice(readout);
  if (result == ChipResult::LinkFailed) return;
  if (result == ChipResult::PowerOff) {
    reporter_.Show(kPowerOffMessage);
    return;
  }
  // The read-back shows first; the user then learns it differs.
  ShowReadout(readout);
  UpdateData(false);
  if (result == ChipResult::VerifyFailed) reporter_.Show(kVerifyFailedMessage);
}

void CQuillonDlg::OnUpdate() {
  PartTypeText = "-------";
  UpdateData(false);
}

// Each radio choice edits its own bits of the byte to program, marks its
// button and pushes.
void CQuillonDlg::ChooseCounter(int code) {
  chip_.ChooseCounter(code);
  CounterChoice = code;
  UpdateData(false);
}

void CQuillonDlg::OnCounter1() { ChooseCounter(0); }
void CQuillonDlg::OnCounter10() { ChooseCounter(1); }
void CQuillonDlg::OnCounter100() { ChooseCounter(2); }
void CQuillonDlg::OnCounter1K() { ChooseCounter(3); }
void CQuillonDlg::OnCounter10K() { ChooseCounter(4); }
void CQuillonDlg::OnCounter100K() { ChooseCounter(5); }
void CQuillonDlg::OnCounter1M() { ChooseCounter(6); }

void CQuillonDlg::ChooseMode(void (TimerChip::*choose)(bool), int& choice, int index) {
  (chip_.*choose)(index == 1);
  choice = index;
  UpdateData(false);
}

void CQuillonDlg::OnAstable() { ChooseMode(&TimerChip::ChooseMonostable, OpModeChoice, 0); }
void CQuillonDlg::OnMonostable() { ChooseMode(&TimerChip::ChooseMonostable, OpModeChoice, 1); }
void CQuillonDlg::OnMicroPower() { ChooseMode(&TimerChip::ChooseLowPower, PowerModeChoice, 0); }
void CQuillonDlg::OnLowPower() { ChooseMode(&TimerChip::ChooseLowPower, PowerModeChoice, 1); }
void CQuillonDlg::OnStdTripLevels() { ChooseMode(&TimerChip::ChooseLowTrip, TripLevelChoice, 0); }
void CQuillonDlg::OnLowTripLevels() { ChooseMode(&TimerChip::ChooseLowTrip, TripLevelChoice, 1); }

// Trim capacitor.

void CQuillonDlg::SetTrimValue(int value) {
  TrimValue = ClampTrim(value);
  TrimEntryText = FormatTrim(TrimValue);
  UpdateData(false);
}

void CQuillonDlg::OnTrimKillFocus() {
  UpdateData(true);
  SetTrimValue(ParseTrimEntry(TrimEntryText, TrimValue));
}

void CQuillonDlg::OnTrimPlus127() { SetTrimValue(kTrimMax); }
void CQuillonDlg::OnTrimZero() { SetTrimValue(0); }
void CQuillonDlg::OnTrimMinus127() { SetTrimValue(kTrimMin); }
void CQuillonDlg::OnSpin1X(int delta) { SetTrimValue(StepTrim(TrimValue, delta, 1)); }
void CQuillonDlg::OnSpin10X(int delta) { SetTrimValue(StepTrim(TrimValue, delta, 10)); }

void CQuillonDlg::OnTrimRead() {
  const std::string text = chip_.TrimRead();
  if (chip_.LinkFailed()) return;
  TrimReadText = text;
  UpdateData(false);
}

void CQuillonDlg::OnTrimProgram() {
  std::string readBack;
  const ChipResult result = chip_.TrimProgram(readBack);
  // A failed bus call stopped it before any write; its message says so.
  if (result == ChipResult::LinkFailed || result == ChipResult::BusFailed) return;
  if (result == ChipResult::NoInternalCap) {
    reporter_.Show(kNoInternalCapMessage);
    return;
  }
  TrimReadText = readBack;
  UpdateData(false);
  if (result == ChipResult::VerifyFailed) reporter_.Show(kVerifyFailedMessage);
}

// Pins.

// Each pin handler drives its line, marks the button that matches the
// line's new state and pushes.
void CQuillonDlg::DrivePin(void (PinDriver::*set)(int), int level, int& choice) {
  (Pins().*set)(level);
  choice = level == 1 ? 0 : 1;
  UpdateData(false);
}

void CQuillonDlg::OnPowerOn() { DrivePin(&PinDriver::SetPower, 1, DevicePowerChoice); }
void CQuillonDlg::OnPowerOff() { DrivePin(&PinDriver::SetPower, 0, DevicePowerChoice); }
void CQuillonDlg::OnResetHigh() { DrivePin(&PinDriver::SetResetB, 1, ResetPinChoice); }
void CQuillonDlg::OnResetLow() { DrivePin(&PinDriver::SetResetB, 0, ResetPinChoice); }
void CQuillonDlg::OnTrigHigh() { DrivePin(&PinDriver::SetTrigB, 1, TrigPinChoice); }
void CQuillonDlg::OnTrigLow() { DrivePin(&PinDriver::SetTrigB, 0, TrigPinChoice); }

void CQuillonDlg::OnNegPulse() {
  NegPulse(Pins());
  TrigPinChoice = 0;
  UpdateData(false);
}

}  // namespace quillon::app
