#include "session/step_runner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include "chip/backup_file.h"
#include "chip/settings_file.h"
#include "session/exit_codes.h"
#include "link/printable_text.h"

namespace quillon {
namespace {

template <typename Step>
FieldChoice FieldsOf(const Step& step) {
  return {step.counter, step.mode, step.power, step.trip};
}

// A step that failed on the bus shows nothing it read.
StepResult WithoutValues(const StepResult& result) {
  StepResult failed;
  failed.step = result.step;
  failed.failure = result.failure;
  failed.notices = result.notices;
  failed.refusedCalls = result.refusedCalls;
  return failed;
}

// The failure a file that could not be written gives (exit code 2).
StepFailure UnwrittenFile(std::string text) { return {StepFailureKind::SettingsFile, std::move(text)}; }

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// The step that writes a settings file's configuration on either part.
std::string ConfigOnlyAdvice(const std::string& path) {
  return "'program --from " + Outside(path) +
         " --config-only' writes the file's configuration alone, without its trim";
}

// How long the slices of a run's wait are: a stop is seen within one.
constexpr int kRunSliceMs = 200;

}  // namespace

int ExitCodeOf(const StepFailure& failure) {
  switch (failure.kind) {
    case StepFailureKind::None: return kExitDone;
    case StepFailureKind::VerifyFailed:
    case StepFailureKind::Differs:
    case StepFailureKind::PartDiffers: return kExitVerifyFailed;
    case StepFailureKind::NoTrimCapacitor: return kExitNoInternalCap;
    case StepFailureKind::SettingsFile:
    case StepFailureKind::Usage: return kExitUsage;
    case StepFailureKind::Stopped: return failure.stopCode;
    case StepFailureKind::Refused:
    case StepFailureKind::NotSettled:
    case StepFailureKind::LinkLost:
    case StepFailureKind::NotBound:
    case StepFailureKind::NotOpened:
    case StepFailureKind::NotOpen:
    case StepFailureKind::PowerOff: break;
  }
  return kExitLinkFailed;
}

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

StepRunner::StepRunner(Kit& kit, RunnerSettings settings) : steps_(kit, /*refusedFails=*/settings.strict), settings_(settings) {}

StepResult StepRunner::Run(const Step& step) {
  std::optional<ChipHeld> before;
  if (settings_.before && WritesChip(step) && !settings_.dryRun) {
    if (!known_) {
      StepResult read = ReadSettings();
      if (read.Failed()) {
        read.step = StepName(step);
        return read;
      }
    }
    before = known_;
  }
  StepResult report = std::visit(
      [this, &step](const auto& s) -> StepResult {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ReadStep>) return Read(s);
        if constexpr (std::is_same_v<T, ProgramStep>) return Program(s);
        if constexpr (std::is_same_v<T, TrimStep>) return Trim(s);
        if constexpr (std::is_same_v<T, TrimReadStep>) return (steps_.TrimRead());
        if constexpr (std::is_same_v<T, VerifyStep>) return Verify(s);
        if constexpr (std::is_same_v<T, PowerStep>) return settings_.dryRun ? WouldDo(step) : Power(s);
        if constexpr (std::is_same_v<T, PinStep>) return settings_.dryRun ? WouldDo(step) : DrivePin(s);
        if constexpr (std::is_same_v<T, RunStep>) return settings_.dryRun ? WouldDo(step) : KeepRunning(s);
      },
      step);
  report.step = StepName(step);
  report.before = before;
  if (ExitCodeOf(report.failure) == kExitLinkFailed) return WithoutValues(report);
  Learn(report);
  return report;
}

void StepRunner::Learn(const StepResult& result) {
  if (!known_) return;
  if (result.config) known_->configByte = result.config->byte;
  if (result.trim) known_->trim = result.trim;
}

StepResult StepRunner::ReadSettings() {
  StepResult result = steps_.ReadSettings();
  result.step = "read";
  if (result.Failed()) return ExitCodeOf(result.failure) == kExitLinkFailed ? WithoutValues(result) : result;
  known_ = ChipHeld{result.config->byte, result.trim};
  return result;
}

StepResult StepRunner::Backup(const std::string& folder, const std::string& serial) {
  // What this session knows the chip holds is what it holds: nothing else writes it.
  StepResult report;
  if (known_) {
    report.config = RegisterRead{static_cast<std::uint8_t>(known_->configByte), 1, true};
    report.trim = known_->trim;
  } else {
    report = ReadSettings();
  }
  report.step = "backup";
  if (report.Failed()) return report;
  const ChipSettings settings = SettingsOf(static_cast<std::uint8_t>(known_->configByte), known_->trim);
  std::string error;
  const std::string path = SaveBackup(folder, serial, std::time(nullptr), settings, error);
  if (path.empty()) {
    report.failure = UnwrittenFile("--backup: " + error + "; nothing was written to the chip");
    return report;
  }
  report.savedTo = path;
  return report;
}

std::string StepRunner::Pins() {
  const PinLevels& levels = steps_.GetKit().Chip().Levels();
  return std::string("supply ") + (levels.PowerOn != 0 ? "on" : "off") + ", Reset-B " +
         (levels.ResetLevel != 0 ? "high" : "low") + ", Trig-B " + (levels.TrigLevel != 0 ? "high" : "low");
}

StepResult StepRunner::Read(const ReadStep& step) {
  if (step.savePath.empty()) return steps_.Read();
  // Every bit the chip reads back is kept: program --from restores it.
  StepResult report = steps_.ReadSettings();
  if (report.Failed()) return report;
  std::string error;
  const bool saved = step.saveTo ? SaveSettings(*step.saveTo, *report.settings, error)
                                 : SaveSettingsFile(step.savePath, *report.settings, error);
  if (!saved) {
    report.failure = UnwrittenFile("read --save: " + error);
    return report;
  }
  report.savedTo = step.savePath;
  return report;
}

StepResult StepRunner::Program(const ProgramStep& step) {
  const SettingsScope scope = step.configOnly ? SettingsScope::ConfigOnly : SettingsScope::Whole;
  StepResult report;
  if (settings_.dryRun) {
    report = step.from ? steps_.PlanProgramSettings(*step.from, scope) : steps_.PlanProgram(FieldsOf(step));
    report.dryRun = true;
  } else {
    report = step.from ? steps_.ProgramSettings(*step.from, scope) : steps_.Program(FieldsOf(step));
  }
  report.settingsFile = step.fromPath;
  if (report.failure.kind == StepFailureKind::PartDiffers) {
    report.failure.text = PartDiffersText(report.fields, "\"" + Outside(step.fromPath) + "\"") + "; " +
                   (ConfigurationDiffers(report.fields) ? ConfigOnlyAdvice(step.fromPath)
                                                        : "the chip holds the file's configuration already");
  }
  return report;
}

StepResult StepRunner::Trim(const TrimStep& step) {
  if (!settings_.dryRun) return steps_.TrimProgram(step.value);
  StepResult report = steps_.PlanTrim(step.value);
  report.dryRun = true;
  return report;
}

StepResult StepRunner::Verify(const VerifyStep& step) {
  WantedSettings wanted = step.from ? WantedOf(*step.from) : WantedOf(FieldsOf(step));
  if (!step.from) wanted.trim = step.trim;
  StepResult report = steps_.Verify(wanted);
  report.settingsFile = step.fromPath;
  // A trim named on its own is the point of the step: a part without the
  // capacitor fails it as a trim step does (a file's trim is skipped there).
  if (!step.from && step.trim && report.trimSkipped) {
    report.failure = FailureOf(Result::NoInternalCap, {}, std::nullopt, steps_.GetKit());
    return report;
  }
  if (ExitCodeOf(report.failure) != kExitVerifyFailed) return report;
  // What differs, from what, and the step that makes the chip so.
  const std::string from = step.from ? " from \"" + Outside(step.fromPath) + "\"" : "";
  report.failure.text = "the chip differs" + from + " in " + DifferencesText(report.fields);
  if (PartDifference(report.fields)) {
    // Nothing makes the chip the other part; its configuration can follow the file.
    report.failure.text += "; programming cannot change the part";
    if (ConfigurationDiffers(report.fields)) report.failure.text += "; " + ConfigOnlyAdvice(step.fromPath);
    return report;
  }
  if (step.from) {
    report.failure.text += "; 'program --from " + Outside(step.fromPath) + "' writes what the file holds";
    return report;
  }
  std::vector<std::string> fixes;
  if (step.AnyFieldGiven()) {
    ProgramStep program;
    program.counter = step.counter;
    program.mode = step.mode;
    program.power = step.power;
    program.trip = step.trip;
    fixes.push_back(DescribeStep(program));
  }
  if (step.trim) fixes.push_back(DescribeStep(TrimStep{*step.trim}));
  report.failure.text += "; '" + fixes.front() + "'";
  if (fixes.size() > 1) report.failure.text += " and '" + fixes.back() + "'";
  report.failure.text += std::string(fixes.size() > 1 ? " write" : " writes") + " what was named";
  return report;
}

StepResult StepRunner::Power(const PowerStep& step) {
  StepResult report = steps_.Power(step.on);
  report.level = step.on ? "on" : "off";
  report.levelCode = step.on ? 1 : 0;
  return report;
}

StepResult StepRunner::DrivePin(const PinStep& step) {
  const int level = step.action == PinAction::Low ? 0 : 1;
  StepResult report;
  if (step.action == PinAction::Pulse) {
    report = steps_.Pulse();
  } else if (step.pin == Pin::ResetB) {
    report = steps_.Reset(level);
  } else {
    report = steps_.Trig(level);
  }
  report.level = step.action == PinAction::Pulse ? "pulse" : level == 1 ? "hi" : "lo";
  report.levelCode = level;
  return report;
}

StepResult StepRunner::WouldDo(const Step& step) {
  StepResult report;
  report.dryRun = true;
  if (const auto* power = std::get_if<PowerStep>(&step)) {
    report.wouldDo = std::string("would switch the supply ") + (power->on ? "on" : "off");
  } else if (const auto* pin = std::get_if<PinStep>(&step)) {
    const char* name = pin->pin == Pin::ResetB ? "Reset-B" : "Trig-B";
    report.wouldDo = pin->action == PinAction::Pulse ? std::string("would give ") + name + " one low pulse"
                                                     : std::string("would drive ") + name +
                                                           (pin->action == PinAction::Low ? " low" : " high");
  } else if (const auto* run = std::get_if<RunStep>(&step)) {
    report.wouldDo = "would keep the kit running " + (run->duration ? "for " + run->durationText : "until Ctrl+C");
  }
  return report;
}

StepResult StepRunner::KeepRunning(const RunStep& step) {
  StepResult report;
  report.pins = Pins();
  StopRequest stop;
  double seconds = 0;
  if (step.duration && !settings_.realWait) {
    // The kit's own clock: time passes by the sleep alone.
    Clock& clock = steps_.GetKit().GetClock();
    if (settings_.stop != nullptr) stop = settings_.stop->check();
    if (!stop) {
      const std::int64_t start = clock.NowMicros();
      clock.SleepMs(static_cast<int>(step.duration->count()));
      seconds = static_cast<double>(clock.NowMicros() - start) / 1e6;
    }
  } else {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (step.duration && elapsed >= *step.duration) break;
      const int slice =
          step.duration ? static_cast<int>(std::min<long long>(kRunSliceMs, (*step.duration - elapsed).count()))
                        : kRunSliceMs;
      if (settings_.stop != nullptr) {
        stop = settings_.stop->wait(slice);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
      }
      if (stop) break;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  report.ranSeconds = seconds;
  if (!stop) {
    report.endedBy = "time";
    return report;
  }
  report.endedBy = stop.bySignal ? stop.signalName : "stop";
  // Ctrl+C is how an untimed run is meant to end: the session ends as usual.
  if (!step.duration && stop.bySignal && stop.signal == SIGINT) {
    if (settings_.stop != nullptr) settings_.stop->acceptInterrupt();
    return report;
  }
  report.failure = {StepFailureKind::Stopped,
                    stop.cause + " after " + SecondsText(seconds) + " of '" + DescribeStep(step) + "'", stop.exitCode};
  return report;
}

}  // namespace quillon
