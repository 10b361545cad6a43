#include "cli/step_runner.h"

#include "chip/settings_file.h"
#include "cli/exit_codes.h"

namespace quillon::cli {
namespace {

int ExitCodeOf(StepFailureKind kind) {
  switch (kind) {
    case StepFailureKind::None: return kExitDone;
    case StepFailureKind::VerifyFailed: return kExitVerifyFailed;
    case StepFailureKind::NoTrimCapacitor: return kExitNoInternalCap;
    case StepFailureKind::SettingsFile: return kExitUsage;
    case StepFailureKind::Refused:
    case StepFailureKind::NotSettled:
    case StepFailureKind::LinkLost:
    case StepFailureKind::NotBound:
    case StepFailureKind::NotOpened:
    case StepFailureKind::PowerOff: break;
  }
  return kExitLinkFailed;
}

// The step's values as its report: what it read and wrote, and its failure.
StepReport ReportOf(const StepValues& values) {
  StepReport report;
  report.notices = values.notices;
  if (values.config) {
    report.config = ConfigRegister::Decode(values.config->byte);
    report.configByte = values.config->byte;
  }
  if (values.programmed) report.programmed = *values.programmed;
  report.trim = values.trim;
  report.trimSkipped = values.trimSkipped;
  report.verified = values.verified;
  const Failure failure = ExitFailureOf(values.failure);
  report.exitCode = failure.exitCode;
  report.error = failure.error;
  return report;
}

FieldChoice FieldsOf(const ProgramStep& step) { return {step.counter, step.mode, step.power, step.trip}; }

}  // namespace

Failure ExitFailureOf(const StepFailure& failure) { return {ExitCodeOf(failure.kind), failure.text}; }

std::vector<Notice> AsideFromError(const Notices& notices) {
  std::vector<Notice> aside;
  for (const Notice& notice : notices) {
    if (!SaidByTheFailure(notice.message.text)) aside.push_back(notice);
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
        if constexpr (std::is_same_v<T, TrimStep>) return ReportOf(steps_.TrimProgram(s.value));
        if constexpr (std::is_same_v<T, TrimReadStep>) return ReportOf(steps_.TrimRead());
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

StepReport StepRunner::Read(const ReadStep& step) {
  if (step.savePath.empty()) return ReportOf(steps_.Read());
  // Every bit the chip reads back is kept: program --from restores it.
  const StepValues values = steps_.ReadSettings();
  StepReport report = ReportOf(values);
  if (values.Failed()) return report;
  std::string error;
  const bool saved = step.saveTo ? SaveSettings(*step.saveTo, *values.settings, error)
                                 : SaveSettingsFile(step.savePath, *values.settings, error);
  if (!saved) {
    report.exitCode = kExitUsage;
    report.error = "read --save: " + error;
    return report;
  }
  report.savedTo = step.savePath;
  return report;
}

StepReport StepRunner::Program(const ProgramStep& step) {
  return ReportOf(step.from ? steps_.ProgramSettings(*step.from) : steps_.Program(FieldsOf(step)));
}

StepReport StepRunner::Power(const PowerStep& step) {
  StepReport report = ReportOf(steps_.Power(step.on));
  report.level = step.on ? "on" : "off";
  report.levelCode = step.on ? 1 : 0;
  return report;
}

StepReport StepRunner::DrivePin(const PinStep& step) {
  const int level = step.action == PinAction::Low ? 0 : 1;
  StepReport report;
  if (step.action == PinAction::Pulse) {
    report = ReportOf(steps_.Pulse());
  } else if (step.pin == Pin::ResetB) {
    report = ReportOf(steps_.Reset(level));
  } else {
    report = ReportOf(steps_.Trig(level));
  }
  report.level = step.action == PinAction::Pulse ? "pulse" : level == 1 ? "hi" : "lo";
  report.levelCode = level;
  return report;
}

}  // namespace quillon::cli
