#include "cli/step_runner.h"

#include "chip/bit_string.h"
#include "chip/chip_messages.h"
#include "chip/settings_file.h"
#include "cli/exit_codes.h"

namespace quillon::cli {
namespace {

// The chip layer's message for a window, as one line: "Device has no 'C'
// suffix for internal CAP."
std::string OneLine(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    std::size_t end = at + 2;
    while (end < text.size() && text[end] == ' ') ++end;
    text.replace(at, end - at, " ");
  }
  return text;
}

std::string Hex(int byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(byte >> 4) & 0xF] + kDigits[byte & 0xF];
}

}  // namespace

std::string DescribeLinkFailure(Kit& kit) {
  const LinkFailure& failure = kit.Failure();
  std::string text = failure.message;
  if (!failure.driver.text.empty() || failure.driver.code != 0) {
    text += " (" + std::string(kit.GetDriver().Name()) + ": " + failure.driver.text +
            ", error " + std::to_string(failure.driver.code) + ")";
  }
  return text;
}

StepReport StepRunner::Run(const Step& step) {
  failedCallsBefore_ = kit_.Pins().FailedCalls();
  StepReport report = std::visit(
      [this](const auto& s) -> StepReport {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ReadStep>) return Read(s);
        if constexpr (std::is_same_v<T, ProgramStep>) return Program(s);
        if constexpr (std::is_same_v<T, TrimStep>) return Trim(s);
        if constexpr (std::is_same_v<T, TrimReadStep>) return TrimRead();
        if constexpr (std::is_same_v<T, PowerStep>) return Power(s);
        if constexpr (std::is_same_v<T, PinStep>) return DrivePin(s);
      },
      step);
  report.step = StepName(step);
  // Whatever the step made of it, a bus that failed under it wins, and
  // then nothing it read is shown.
  if (report.exitCode == kExitLinkFailed || BusFailed(report)) {
    StepReport failed;
    failed.step = report.step;
    failed.exitCode = report.exitCode;
    failed.error = report.error;
    return failed;
  }
  return report;
}

bool StepRunner::BusFailed(StepReport& report) {
  if (kit_.LinkFailed()) {
    report.exitCode = kExitLinkFailed;
    report.error = DescribeLinkFailure(kit_);
    return true;
  }
  if (kit_.Pins().FailedCalls() != failedCallsBefore_) {
    report.exitCode = kExitLinkFailed;
    report.error = "the kit refused a bus call (" + log_.last + "); the chip could not be reached";
    return true;
  }
  return false;
}

bool StepRunner::Unsettled(StepReport& report) {
  if (kit_.Chip().LastReadAgreed) return false;
  report.exitCode = kExitLinkFailed;
  report.error = "the chip's answer did not settle (" + std::to_string(kit_.Chip().LastReadCount) +
                 " reads, no two in a row alike); the chip could not be reached";
  return true;
}

bool StepRunner::Failed(StepReport& report, ChipResult result) {
  switch (result) {
    case ChipResult::Done:
      return false;
    case ChipResult::LinkFailed:
    case ChipResult::BusFailed:
      if (!BusFailed(report)) {
        report.exitCode = kExitLinkFailed;
        report.error = "a bus call failed; the chip could not be reached";
      }
      return true;
    case ChipResult::PowerOff:  // the supply was switched on: only a failure gets here
      report.exitCode = kExitLinkFailed;
      report.error = kPowerOffMessage;
      return true;
    case ChipResult::VerifyFailed:
      report.exitCode = kExitVerifyFailed;
      report.error = kVerifyFailedMessage;
      return true;
    case ChipResult::NoInternalCap:
      report.exitCode = kExitNoInternalCap;
      report.error = OneLine(kNoInternalCapMessage);
      return true;
  }
  return true;
}

void StepRunner::EnsureSupply() {
  if (kit_.Pins().Levels.PowerOn == 0) kit_.Pins().SetPower(1);
}

bool StepRunner::ReadConfig(StepReport& report) {
  ConfigReadout readout;
  const ChipResult result = kit_.Chip().ReadDevice(readout);
  if (Failed(report, result) || BusFailed(report) || Unsettled(report)) return false;
  report.config = kit_.Chip().LastConfig;
  report.configByte = FromBitString(kit_.GetFrames().ReadBits) & 0xFF;
  partKnown_ = true;
  return true;
}

StepReport StepRunner::Read(const ReadStep& step) {
  StepReport report;
  EnsureSupply();
  if (BusFailed(report) || !ReadConfig(report)) return report;
  if (step.savePath.empty()) return report;

  ChipSettings settings{*report.config, true, std::nullopt};
  if (kit_.Chip().HasInternalCap) {
    kit_.Chip().TrimRead();
    if (BusFailed(report) || Unsettled(report)) return report;
    report.trim = settings.trim = kit_.Chip().LastTrim;
  }
  std::string error;
  if (!SaveSettingsFile(step.savePath, settings, error)) {
    report.exitCode = kExitUsage;
    report.error = "read --save: " + error;
    return report;
  }
  report.savedTo = step.savePath;
  return report;
}

StepReport StepRunner::Program(const ProgramStep& step) {
  StepReport report;
  EnsureSupply();
  if (BusFailed(report)) return report;
  TimerChip& chip = kit_.Chip();

  ConfigRegister target;
  if (step.from) {
    target = step.from->config;
  } else {
    // The fields not named keep what the chip holds.
    if (!step.AllFieldsGiven()) {
      StepReport first;
      if (!ReadConfig(first)) return first;
      target = chip.LastConfig;
    }
    target.counter = step.counter.value_or(target.counter);
    target.mode = step.mode.value_or(target.mode);
    target.power = step.power.value_or(target.power);
    target.trip = step.trip.value_or(target.trip);
  }
  chip.Choose(target);
  report.programmed = chip.ConfigByte;

  ConfigReadout readout;
  const ChipResult result = chip.ProgramDevice(readout);
  // A refused bit-mode setting or pin read: what was read back proves nothing.
  if (BusFailed(report)) return report;
  if ((result == ChipResult::Done || result == ChipResult::VerifyFailed) && Unsettled(report)) return report;
  if (result == ChipResult::Done || result == ChipResult::VerifyFailed) {
    report.config = chip.LastConfig;
    report.configByte = FromBitString(kit_.GetFrames().ReadBits) & 0xFF;
    report.verified = result == ChipResult::Done;
    partKnown_ = true;
  }
  if (Failed(report, result)) {
    if (result == ChipResult::VerifyFailed) {
      report.error += " (programmed " + Hex(*report.programmed) + ", read back " + Hex(report.configByte) + ")";
    }
    return report;
  }
  if (!step.from || !step.from->trim) return report;

  // The file's trim, on a part that has the capacitor.
  if (!chip.HasInternalCap) {
    report.trimSkipped = true;
    return report;
  }
  const std::optional<ChipResult> trimmed = ProgramTrim(*step.from->trim, report);
  if (trimmed) report.verified = *trimmed == ChipResult::Done;
  return report;
}

std::optional<ChipResult> StepRunner::ProgramTrim(int value, StepReport& report) {
  TimerChip& chip = kit_.Chip();
  chip.TrimValue = value;
  std::string readBack;
  const ChipResult result = chip.TrimProgram(readBack);
  if (BusFailed(report)) return std::nullopt;
  const bool readBackDone = result == ChipResult::Done || result == ChipResult::VerifyFailed;
  if (readBackDone && Unsettled(report)) return std::nullopt;
  if (readBackDone) report.trim = chip.LastTrim;
  if (Failed(report, result) && result == ChipResult::VerifyFailed) {
    report.error += " (trim programmed " + std::to_string(value) + ", read back " + std::to_string(chip.LastTrim) + ")";
  }
  return result;
}

StepReport StepRunner::Trim(const TrimStep& step) {
  StepReport report;
  EnsureSupply();
  if (BusFailed(report)) return report;
  const std::optional<ChipResult> result = ProgramTrim(step.value, report);
  if (!result) return report;
  partKnown_ = partKnown_ || *result != ChipResult::LinkFailed;
  if (*result == ChipResult::Done || *result == ChipResult::VerifyFailed) report.verified = *result == ChipResult::Done;
  return report;
}

StepReport StepRunner::TrimRead() {
  StepReport report;
  EnsureSupply();
  if (BusFailed(report)) return report;
  TimerChip& chip = kit_.Chip();
  // Only a part with the capacitor has a trim to read; ask it once.
  if (!partKnown_) {
    StepReport first;
    if (!ReadConfig(first)) return first;
  }
  if (!chip.HasInternalCap) {
    Failed(report, ChipResult::NoInternalCap);
    return report;
  }
  chip.TrimRead();
  if (BusFailed(report) || Unsettled(report)) return report;
  report.trim = chip.LastTrim;
  return report;
}

StepReport StepRunner::Power(const PowerStep& step) {
  StepReport report;
  kit_.Pins().SetPower(step.on ? 1 : 0);
  report.level = step.on ? "on" : "off";
  report.levelCode = step.on ? 1 : 0;
  return report;
}

StepReport StepRunner::DrivePin(const PinStep& step) {
  StepReport report;
  PinDriver& pins = kit_.Pins();
  const int level = step.action == PinAction::Low ? 0 : 1;
  if (step.action == PinAction::Pulse) {
    NegPulse(pins);
  } else if (step.pin == Pin::ResetB) {
    pins.SetResetB(level);
  } else {
    pins.SetTrigB(level);
  }
  report.level = step.action == PinAction::Pulse ? "pulse" : level == 1 ? "hi" : "lo";
  report.levelCode = level;
  return report;
}

}  // namespace quillon::cli
