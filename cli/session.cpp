#include "cli/session.h"

#include <memory>

#include "cli/counting_driver.h"
#include "cli/exit_codes.h"
#include "cli/step_output.h"
#include "cli/step_runner.h"
#include "link/printable_text.h"

namespace quillon::cli {
namespace {

constexpr const char* kProgram = "quillonctl";

// The open or the close as a step of its own.
StepReport KitStep(const char* step, const Outcome<>& outcome, Kit& kit) {
  StepReport report;
  report.step = step;
  report.notices = outcome.notices;
  const Failure failure = ExitFailureOf(outcome, kit);
  report.exitCode = failure.exitCode;
  report.error = failure.error;
  return report;
}

std::string RunNote(const RunStep& run, const std::string& pins) {
  return "run: the kit runs " + std::string(run.duration ? "for " + run.durationText + " (Ctrl+C ends it early)"
                                                         : "until Ctrl+C") +
         ": " + pins + "\n";
}

}  // namespace

void SessionOutput::Error(const std::string& text) const {
  std::fprintf(err_, "%s: %s\n", kProgram, text.c_str());
  if (journal_ != nullptr) journal_->Record("", "error: " + text);
}

void SessionOutput::Step(const StepReport& report) const {
  for (const Notice& notice : AsideFromError(report.notices)) Error(NoticeLine(notice));
  if (report.exitCode != 0) Error(report.step + ": " + report.error);
  const std::string text = FormatText(report);
  if (journal_ != nullptr && !text.empty()) journal_->Record("", text.substr(0, text.size() - 1));
  if (options_.quiet) return;
  const std::string shown = options_.json ? FormatJson(report) : text;
  if (!shown.empty()) out_.Put(shown);
}

void SessionOutput::Note(const std::string& text) const {
  if (journal_ != nullptr) journal_->Record("", text.substr(0, text.find_last_not_of('\n') + 1));
  if (options_.quiet || options_.json) return;
  out_.Put(text);
}

std::string ListedSerial(Driver& driver, const KitSelector& selector) {
  if (selector.BySerial()) return selector.serial;
  const KitList list = driver.ListKits();
  for (const KitEntry& kit : list.kits) {
    if (selector.ByUsbPath() ? kit.usbPath == selector.usbPath : kit.index == selector.index) return kit.serial;
  }
  return {};
}

int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopCheck& stopRequested) {
  StopControl control;
  control.check = stopRequested;
  control.wait = [&stopRequested](int) { return stopRequested(); };
  return RunSession(invocation, driver, clock, output, control);
}

int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopControl& control, Journal* journal) {
  const Options& options = invocation.options;
  // -v and --log count each operation's bus calls.
  std::unique_ptr<CountingDriver> counting;
  if (journal != nullptr && journal->Active()) counting = std::make_unique<CountingDriver>(driver);
  Driver& used = counting ? static_cast<Driver&>(*counting) : driver;
  long counted = 0;
  auto busCalls = [&counting, &counted] {
    if (!counting) return -1L;
    const long calls = counting->Calls() - counted;
    counted = counting->Calls();
    return calls;
  };

  Kit kit(used, clock);
  const std::int64_t openStart = clock.NowMicros();
  const Outcome<> open = kit.Open(options.kit);
  if (journal != nullptr) {
    OperationNote note{"open the kit", open.result, open.refusedCalls, std::nullopt, clock.NowMicros() - openStart};
    journal->Detail("", OperationLine(note, busCalls()));
  }
  if (!open.Succeeded()) {
    output.Step(KitStep("open", open, kit));
    kit.Close();
    return kExitLinkFailed;
  }
  RunnerSettings settings;
  settings.dryRun = options.dryRun;
  settings.before = options.json;
  settings.realWait = !options.simNoWait;
  settings.stop = &control;
  StepRunner runner(kit, settings);
  if (journal != nullptr) {
    runner.Observe([journal, &busCalls](const OperationNote& note) { journal->Detail("", OperationLine(note, busCalls())); });
  }
  bool backupDue = !options.backupDir.empty() && !options.dryRun;
  int exitCode = kExitDone;
  for (const Step& step : invocation.steps) {
    if (const StopRequest stop = control.check()) {
      output.Error(stop.Before(PrintableText(DescribeStep(step))));
      exitCode = stop.exitCode;
      break;
    }
    if (backupDue && WritesChip(step)) {
      backupDue = false;
      const StepReport backup = runner.Backup(options.backupDir, ListedSerial(used, options.kit));
      output.Step(backup);
      exitCode = backup.exitCode;
      if (exitCode != kExitDone) break;
    }
    if (const auto* run = std::get_if<RunStep>(&step); run != nullptr && !options.dryRun) {
      output.Note(RunNote(*run, runner.Pins()));
    }
    const StepReport report = runner.Run(step);
    output.Step(report);
    exitCode = report.exitCode;
    if (exitCode != kExitDone) break;
  }
  const std::int64_t closeStart = clock.NowMicros();
  const Outcome<> close = kit.Close();
  if (journal != nullptr) {
    OperationNote note{"close the kit (supply off, lines idle)", close.result, close.refusedCalls, std::nullopt,
                       clock.NowMicros() - closeStart};
    journal->Detail("", OperationLine(note, busCalls()));
  }
  if (close.linkFailure || close.refusedCalls > 0) {
    output.Step(KitStep("close", close, kit));
    if (exitCode == kExitDone) exitCode = kExitLinkFailed;
  }
  // What the last step printed may have failed too: the run says so.
  if (exitCode == kExitDone) {
    if (const StopRequest stop = control.check()) {
      output.Error(stop.cause);
      exitCode = stop.exitCode;
    }
  }
  return exitCode;
}

}  // namespace quillon::cli
