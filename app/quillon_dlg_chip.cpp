// The handlers that talk to the chip: the configuration register, the trim
// capacitor and the pins. Each runs its operation in the chip layer, puts
// what it read into the fields, pushes them into the controls, then shows
// the operation's messages (a failed bus write ends the panel there).

#include "app/quillon_dlg.h"
#include "chip/config_decode.h"
#include "chip/trim_text.h"

namespace quillon::app {

void CQuillonDlg::ShowReadout(const RegisterRead& read) {
  const ConfigReadout readout = FormatConfig(ConfigRegister::Decode(read.byte));
  PartTypeText = readout.PartTypeText;
  CounterText = readout.CounterText;
  OpModeText = readout.OpModeText;
  PowerModeText = readout.PowerModeText;
  TripLevelText = readout.TripLevelText;
  HasInternalCap = readout.HasInternalCap;
}

// Configuration register.

void CQuillonDlg::OnReadDevice() {
  const auto outcome = chip_.ReadDevice();
  if (outcome.value) {
    ShowReadout(*outcome.value);
    UpdateData(false);
  }
  Show(outcome);
}

void CQuillonDlg::OnProgramDevice() {
  // The read-back shows first; the user then learns if it differs.
  const auto outcome = chip_.ProgramDevice(static_cast<std::uint8_t>(ConfigByte));
  if (outcome.value.readBack) {
    ShowReadout(*outcome.value.readBack);
    UpdateData(false);
  }
  Show(outcome);
}

void CQuillonDlg::OnUpdate() {
  PartTypeText = "-------";
  UpdateData(false);
}

// Each radio choice clears its own bits of the byte to program, sets the
// code chosen, marks its button and pushes.
void CQuillonDlg::ChooseCounter(int code) {
  ConfigByte = (ConfigByte & 0xF8) | code;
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

void CQuillonDlg::ChooseBit(int bit, bool on, int& choice) {
  ConfigByte = on ? (ConfigByte | bit) : (ConfigByte & ~bit & 0xFF);
  choice = on ? 1 : 0;
  UpdateData(false);
}

void CQuillonDlg::OnAstable() { ChooseBit(0x08, false, OpModeChoice); }
void CQuillonDlg::OnMonostable() { ChooseBit(0x08, true, OpModeChoice); }
void CQuillonDlg::OnMicroPower() { ChooseBit(0x10, false, PowerModeChoice); }
void CQuillonDlg::OnLowPower() { ChooseBit(0x10, true, PowerModeChoice); }
void CQuillonDlg::OnStdTripLevels() { ChooseBit(0x20, false, TripLevelChoice); }
void CQuillonDlg::OnLowTripLevels() { ChooseBit(0x20, true, TripLevelChoice); }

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
  const auto outcome = chip_.TrimRead();
  if (outcome.value) {
    TrimReadText = FormatTrim(TrimValueOf(outcome.value->byte));
    UpdateData(false);
  }
  Show(outcome);
}

void CQuillonDlg::OnTrimProgram() {
  const auto outcome = chip_.TrimProgram(TrimValue);
  // The part check decides the trim panel; a check a refused call spoiled
  // decides nothing.
  if (outcome.value.internalCap) HasInternalCap = *outcome.value.internalCap;
  if (outcome.value.readBack) {
    TrimReadText = FormatTrim(TrimValueOf(outcome.value.readBack->byte));
    UpdateData(false);
  }
  Show(outcome);
}

// Pins.

// Each pin handler drives its line, marks the button that matches the
// line's new state and pushes.
void CQuillonDlg::DrivePin(Outcome<> (TimerChip::*set)(int), int level, int& choice) {
  const Outcome<> outcome = (chip_.*set)(level);
  choice = level == 1 ? 0 : 1;
  UpdateData(false);
  Show(outcome);
}

void CQuillonDlg::OnPowerOn() { DrivePin(&TimerChip::SetPower, 1, DevicePowerChoice); }
void CQuillonDlg::OnPowerOff() { DrivePin(&TimerChip::SetPower, 0, DevicePowerChoice); }
void CQuillonDlg::OnResetHigh() { DrivePin(&TimerChip::SetResetB, 1, ResetPinChoice); }
void CQuillonDlg::OnResetLow() { DrivePin(&TimerChip::SetResetB, 0, ResetPinChoice); }
void CQuillonDlg::OnTrigHigh() { DrivePin(&TimerChip::SetTrigB, 1, TrigPinChoice); }
void CQuillonDlg::OnTrigLow() { DrivePin(&TimerChip::SetTrigB, 0, TrigPinChoice); }

void CQuillonDlg::OnNegPulse() {
  const Outcome<> outcome = chip_.NegPulse();
  TrigPinChoice = 0;
  UpdateData(false);
  Show(outcome);
}

}  // namespace quillon::app
