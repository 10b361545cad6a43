#include "cli/step_runner.h"

#include "chip/chip_messages.h"
#include "chip/settings_file.h"
#include "chip/trim_text.h"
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

// The messages an error line says by itself.
bool SaidByTheError(const std::string& text) {
  return text == kWriteFailedMessage || text == kOpenFailedMessage || text == kPowerOffMessage ||
         text == kVerifyFailedMessage || text == kNoInternalCapMessage;
}

}  // namespace

std::string DescribeLinkFailure(const LinkFailure& failure, std::string_view driverName) {
  std::string text = failure.message;
  if (!failure.driver.text.empty() || failure.driver.code != 0) {
    text += " (" + std::string(driverName) + ": " + failure.driver.text + ", error " +
            std::to_string(failure.driver.code) + ")";
  }
  return text;
}

Failure FailureOf(Result result, const Notices& notices, const std::optional<LinkFailure>& failure, Kit& kit) {
  switch (result) {
    case Result::Done:
      return {};
    case Result::BusRefused: {
      std::string refused;
      for (const Notice& notice : notices) {
        if (!SaidByTheError(notice.message.text)) {
          refused = notice.message.text;
          break;
        }
      }
      return {kExitLinkFailed, "the kit refused a bus call (" + refused + "); the chip could not be reached"};
    }
    case Result::LinkFailed: {
      const std::optional<LinkFailure>& why = failure ? failure : kit.Pins().Failure();
      return {kExitLinkFailed, why ? DescribeLinkFailure(*why, kit.GetDriver().Name()) : kWriteFailedMessage};
    }
    case Result::NotBound:
      // The binding's own message comes just before, among the notices.
      return {kExitLinkFailed, "the " + std::string(kit.GetDriver().Name()) + " driver could not be loaded"};
    case Result::NotOpened:
      for (const Notice& notice : notices) {
        if (notice.message.text != kOpenFailedMessage) continue;
        const std::string& detail = notice.message.detail;
        return {kExitLinkFailed, detail.empty() ? notice.message.text : notice.message.text + "\n" + detail};
      }
      return {kExitLinkFailed, kOpenFailedMessage};
    case Result::PowerOff:  // the supply was switched on: only a failure gets here
      return {kExitLinkFailed, kPowerOffMessage};
    case Result::VerifyFailed:
      return {kExitVerifyFailed, kVerifyFailedMessage};
    case Result::NoInternalCap:
      return {kExitNoInternalCap, OneLine(kNoInternalCapMessage)};
  }
  return {kExitLinkFailed, "unknown result"};
}

std::vector<Notice> AsideFromError(const Notices& notices) {
  std::vector<Notice> aside;
  for (const Notice& notice : notices) {
    if (!SaidByTheError(notice.message.text)) aside.push_back(notice);
  }
  return aside;
}

std::string NoticeLine(const Notice& notice) {
  std::string line = notice.message.text;
  if (notice.count > 1) line += " (" + std::to_string(notice.count) + " times)";
  if (!notice.message.detail.empty()) line += "\n" + notice.message.detail;
  return line;
}

StepReport StepRunner::Run(const Step& step) {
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
  // A step that failed on the bus shows nothing it read.
  if (report.exitCode == kExitLinkFailed) {
    StepReport failed;
    failed.step = report.step;
    failed.exitCode = report.exitCode;
    failed.error = report.error;
    failed.notices = report.notices;
    return failed;
  }
  return report;
}

template <typename Value>
bool StepRunner::Take(StepReport& report, const Outcome<Value>& outcome) {
  report.notices.Append(outcome.notices);
  if (outcome.Succeeded()) return true;
  const Failure failure = FailureOf(outcome, kit_);
  report.exitCode = failure.exitCode;
  report.error = failure.error;
  return false;
}

bool StepRunner::Settled(StepReport& report, const RegisterRead& read) {
  if (read.agreed) return true;
  report.exitCode = kExitLinkFailed;
  report.error = "the chip's answer did not settle (" + std::to_string(read.reads) +
                 " reads, no two in a row alike); the chip could not be reached";
  return false;
}

bool StepRunner::EnsureSupply(StepReport& report) {
  if (kit_.Chip().Levels().PowerOn != 0) return true;
  return Take(report, kit_.Chip().SetPower(1));
}

std::optional<RegisterRead> StepRunner::ReadConfig(StepReport& report) {
  const auto outcome = kit_.Chip().ReadDevice();
  if (!Take(report, outcome) || !outcome.value || !Settled(report, *outcome.value)) return std::nullopt;
  report.config = ConfigRegister::Decode(outcome.value->byte);
  report.configByte = outcome.value->byte;
  internalCap_ = (outcome.value->byte & kPartBit) != 0;
  return outcome.value;
}

StepReport StepRunner::Read(const ReadStep& step) {
  StepReport report;
  if (!EnsureSupply(report) || !ReadConfig(report)) return report;
  if (step.savePath.empty()) return report;

  // Every bit the chip reads back is kept: program --from restores it.
  ChipSettings settings{*report.config, true, std::nullopt, (report.configByte & kUnusedConfigBit) != 0};
  if (*internalCap_) {
    const auto trim = kit_.Chip().TrimRead();
    if (!Take(report, trim) || !trim.value || !Settled(report, *trim.value)) return report;
    report.trim = settings.trim = TrimValueOf(trim.value->byte);
  }
  std::string error;
  const bool saved = step.saveTo ? SaveSettings(*step.saveTo, settings, error)
                                 : SaveSettingsFile(step.savePath, settings, error);
  if (!saved) {
    report.exitCode = kExitUsage;
    report.error = "read --save: " + error;
    return report;
  }
  report.savedTo = step.savePath;
  return report;
}

StepReport StepRunner::Program(const ProgramStep& step) {
  StepReport report;
  if (!EnsureSupply(report)) return report;

  ConfigRegister target;
  bool bit6 = false;
  if (step.from) {
    target = step.from->config;
    bit6 = step.from->bit6;
  } else {
    // The fields not named keep what the chip holds.
    if (!step.AllFieldsGiven()) {
      StepReport first;
      const std::optional<RegisterRead> held = ReadConfig(first);
      if (!held) return first;
      report.notices = first.notices;
      target = ConfigRegister::Decode(held->byte);
    }
    target.counter = step.counter.value_or(target.counter);
    target.mode = step.mode.value_or(target.mode);
    target.power = step.power.value_or(target.power);
    target.trip = step.trip.value_or(target.trip);
  }
  const std::uint8_t programmed = static_cast<std::uint8_t>(target.Encode() | (bit6 ? kUnusedConfigBit : 0));
  report.programmed = programmed;

  const auto outcome = kit_.Chip().ProgramDevice(programmed);
  const bool readBack = outcome.value.readBack.has_value();
  const bool taken = Take(report, outcome);
  if (report.exitCode == kExitLinkFailed) return report;
  if (readBack && !Settled(report, *outcome.value.readBack)) return report;
  if (readBack) {
    report.config = ConfigRegister::Decode(outcome.value.readBack->byte);
    report.configByte = outcome.value.readBack->byte;
    report.verified = outcome.result == Result::Done;
    internalCap_ = (report.configByte & kPartBit) != 0;
  }
  if (!taken) {
    if (outcome.result == Result::VerifyFailed) {
      report.error += " (programmed " + Hex(programmed) + ", read back " + Hex(report.configByte) + ")";
    }
    return report;
  }
  if (!step.from || !step.from->trim) return report;

  // The file's trim, on a part that has the capacitor.
  if (!*internalCap_) {
    report.trimSkipped = true;
    return report;
  }
  ProgramTrim(*step.from->trim, report);
  return report;
}

void StepRunner::ProgramTrim(int value, StepReport& report) {
  // By its code: a settings file's 128 is the register's code 255.
  const auto outcome = kit_.Chip().TrimProgramCode(static_cast<std::uint8_t>(TrimCodeOf(value)));
  if (outcome.value.internalCap) internalCap_ = *outcome.value.internalCap;
  const std::optional<RegisterRead>& readBack = outcome.value.readBack;
  const bool taken = Take(report, outcome);
  if (report.exitCode == kExitLinkFailed) return;
  if (readBack && !Settled(report, *readBack)) return;
  if (readBack) {
    report.trim = TrimValueOf(readBack->byte);
    report.verified = report.verified.value_or(true) && outcome.result == Result::Done;
  }
  if (!taken && outcome.result == Result::VerifyFailed) {
    report.error += " (trim programmed " + std::to_string(value) + ", read back " + std::to_string(*report.trim) + ")";
  }
}

StepReport StepRunner::Trim(const TrimStep& step) {
  StepReport report;
  if (!EnsureSupply(report)) return report;
  ProgramTrim(step.value, report);
  return report;
}

StepReport StepRunner::TrimRead() {
  StepReport report;
  if (!EnsureSupply(report)) return report;
  // Only a part with the capacitor has a trim to read; ask it once (what
  // that read shows is not this step's to report).
  if (!internalCap_) {
    StepReport first;
    if (!ReadConfig(first)) return first;
    report.notices = first.notices;
  }
  if (!*internalCap_) {
    const Failure failure = FailureOf(Result::NoInternalCap, {}, std::nullopt, kit_);
    report.exitCode = failure.exitCode;
    report.error = failure.error;
    return report;
  }
  const auto trim = kit_.Chip().TrimRead();
  if (!Take(report, trim) || !trim.value || !Settled(report, *trim.value)) return report;
  report.trim = TrimValueOf(trim.value->byte);
  return report;
}

StepReport StepRunner::Power(const PowerStep& step) {
  StepReport report;
  Take(report, kit_.Chip().SetPower(step.on ? 1 : 0));
  report.level = step.on ? "on" : "off";
  report.levelCode = step.on ? 1 : 0;
  return report;
}

StepReport StepRunner::DrivePin(const PinStep& step) {
  StepReport report;
  TimerChip& chip = kit_.Chip();
  const int level = step.action == PinAction::Low ? 0 : 1;
  if (step.action == PinAction::Pulse) {
    Take(report, chip.NegPulse());
  } else if (step.pin == Pin::ResetB) {
    Take(report, chip.SetResetB(level));
  } else {
    Take(report, chip.SetTrigB(level));
  }
  report.level = step.action == PinAction::Pulse ? "pulse" : level == 1 ? "hi" : "lo";
  report.levelCode = level;
  return report;
}

}  // namespace quillon::cli
