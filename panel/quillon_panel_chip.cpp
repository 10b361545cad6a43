// The handlers of the user's actions: the configuration register, the trim
// capacitor and the pins. Each runs its operation in the chip layer, puts
// what it read into the fields, pushes them into the controls, then shows
// the operation's messages (a failed bus write ends the panel there).

#include "chip/config_decode.h"
#include "chip/trim_text.h"
#include "panel/quillon_panel.h"

namespace quillon {

void QuillonPanel::ShowReadout(const RegisterRead& read) {
  const ConfigReadout readout = FormatConfig(ConfigRegister::Decode(read.byte));
  PartTypeText = readout.PartTypeText;
  CounterText = readout.CounterText;
  OpModeText = readout.OpModeText;
  PowerModeText = readout.PowerModeText;
  TripLevelText = readout.TripLevelText;
  HasInternalCap = readout.HasInternalCap;
}

// Configuration register.

void QuillonPanel::OnReadDevice() {
  const auto outcome = chip_.ReadDevice();
  if (outcome.value) {
    ShowReadout(*outcome.value);
    Push();
  }
  Show(outcome);
}

void QuillonPanel::OnProgramDevice() {
  // The read-back shows first; the user then learns if it differs.
  const auto outcome = chip_.ProgramDevice(static_cast<std::uint8_t>(ConfigByte));
  if (outcome.value.readBack) {
    ShowReadout(*outcome.value.readBack);
    Push();
  }
  Show(outcome);
}

void QuillonPanel::OnUpdate() {
  PartTypeText = "-------";
  Push();
}

// Each radio choice clears its own bits of the byte to program, sets the
// code chosen, marks its button and pushes.
void QuillonPanel::ChooseCounter(int code) {
  ConfigByte = (ConfigByte & 0xF8) | code;
  CounterChoice = code;
  Push();
}

void QuillonPanel::OnCounter1() { ChooseCounter(0); }
void QuillonPanel::OnCounter10() { ChooseCounter(1); }
void QuillonPanel::OnCounter100() { ChooseCounter(2); }
void QuillonPanel::OnCounter1K() { ChooseCounter(3); }
void QuillonPanel::OnCounter10K() { ChooseCounter(4); }
void QuillonPanel::OnCounter100K() { ChooseCounter(5); }
void QuillonPanel::OnCounter1M() { ChooseCounter(6); }

void QuillonPanel::ChooseBit(int bit, bool on, int& choice) {
  ConfigByte = on ? (ConfigByte | bit) : (ConfigByte & ~bit & 0xFF);
  choice = on ? 1 : 0;
  Push();
}

void QuillonPanel::OnAstable() { ChooseBit(0x08, false, OpModeChoice); }
void QuillonPanel::OnMonostable() { ChooseBit(0x08, true, OpModeChoice); }
void QuillonPanel::OnMicroPower() { ChooseBit(0x10, false, PowerModeChoice); }
void QuillonPanel::OnLowPower() { ChooseBit(0x10, true, PowerModeChoice); }
void QuillonPanel::OnStdTripLevels() { ChooseBit(0x20, false, TripLevelChoice); }
void QuillonPanel::OnLowTripLevels() { ChooseBit(0x20, true, TripLevelChoice); }

// Trim capacitor.

void QuillonPanel::SetTrimValue(int value) {
  TrimValue = ClampTrim(value);
  TrimEntryText = FormatTrim(TrimValue);
  Push();
}

void QuillonPanel::OnTrimKillFocus() {
  Pull();
  SetTrimValue(ParseTrimEntry(TrimEntryText, TrimValue));
}

void QuillonPanel::OnTrimPlus127() { SetTrimValue(kTrimMax); }
void QuillonPanel::OnTrimZero() { SetTrimValue(0); }
void QuillonPanel::OnTrimMinus127() { SetTrimValue(kTrimMin); }
void QuillonPanel::OnSpin1X(int delta) { SetTrimValue(StepTrim(TrimValue, delta, 1)); }
void QuillonPanel::OnSpin10X(int delta) { SetTrimValue(StepTrim(TrimValue, delta, 10)); }

void QuillonPanel::OnTrimRead() {
  const auto outcome = chip_.TrimRead();
  if (outcome.value) {
    TrimReadText = FormatTrim(TrimValueOf(outcome.value->byte));
    Push();
  }
  Show(outcome);
}

void QuillonPanel::OnTrimProgram() {
  const auto outcome = chip_.TrimProgram(TrimValue);
  // The part check decides the trim panel; a check a refused call spoiled
  // decides nothing.
  if (outcome.value.internalCap) HasInternalCap = *outcome.value.internalCap;
  if (outcome.value.readBack) {
    TrimReadText = FormatTrim(TrimValueOf(outcome.value.readBack->byte));
    Push();
  }
  Show(outcome);
}

// Pins.

// Each pin handler drives its line, marks the button that matches the
// line's new state and pushes.
void QuillonPanel::DrivePin(Outcome<> (TimerChip::*set)(int), int level, int& choice) {
  const Outcome<> outcome = (chip_.*set)(level);
  choice = level == 1 ? 0 : 1;
  Push();
  Show(outcome);
}

void QuillonPanel::OnPowerOn() { DrivePin(&TimerChip::SetPower, 1, DevicePowerChoice); }
void QuillonPanel::OnPowerOff() { DrivePin(&TimerChip::SetPower, 0, DevicePowerChoice); }
void QuillonPanel::OnResetHigh() { DrivePin(&TimerChip::SetResetB, 1, ResetPinChoice); }
void QuillonPanel::OnResetLow() { DrivePin(&TimerChip::SetResetB, 0, ResetPinChoice); }
void QuillonPanel::OnTrigHigh() { DrivePin(&TimerChip::SetTrigB, 1, TrigPinChoice); }
void QuillonPanel::OnTrigLow() { DrivePin(&TimerChip::SetTrigB, 0, TrigPinChoice); }

void QuillonPanel::OnNegPulse() {
  const Outcome<> outcome = chip_.NegPulse();
  TrigPinChoice = 0;
  Push();
  Show(outcome);
}

}  // namespace quillon
