/*
 * Takes one kit through open, steps and close, and keeps its record and its view up to date on the
 * way. RunSteps calls Open, then Run for each step until one fails, then Close however that went.
 * Open and Run ask for a stop before they start; the work itself goes through the Kit and the
 * StepRunner, both on the same driver, which is the counting wrapper when the view wants
 * operations. Failures reach the record through Fail, and Fold adds what a step wrote and read
 * back.
 */
#include "session/kit_session.h"

#include <variant>

#include "link/printable_text.h"
#include "session/exit_codes.h"

namespace quillon {
namespace {

// The open or the close as a step of its own.
StepResult KitStep(const char* step, const Outcome<>& outcome, Kit& kit, bool strict) {
  StepResult result;
  result.step = step;
  result.notices = outcome.notices;
  result.refusedCalls = outcome.refusedCalls;
  result.failure = FailureOf(outcome, kit, strict);
  return result;
}

RunnerSettings RunnerSettingsOf(const SessionSettings& settings, const StopControl& stop) {
  RunnerSettings runner;
  runner.dryRun = settings.dryRun;
  runner.before = settings.before;
  runner.realWait = settings.realWait;
  runner.strict = settings.strict;
  runner.stop = &stop;
  return runner;
}

}  // namespace

// The initializers rely on the order in which the members are declared: counting_ before driver_,
// driver_ before kit_, and settings_ and record_ before backupDue_, which reads these members
// because the parameters have been moved from. backupDue_ starts false when the record of an
// earlier attempt already names a backup: a second one could save settings that attempt had
// changed.
KitSession::KitSession(Driver& driver, Clock& clock, SessionSettings settings, const StopControl& stop,
                       SessionView& view, KitRecord record)
    : counting_(view.WantsOperations() ? std::make_unique<CountingDriver>(driver) : nullptr),
      clock_(clock),
      driver_(counting_ ? static_cast<Driver&>(*counting_) : driver),
      kit_(driver_, clock),
      settings_(std::move(settings)),
      stop_(stop),
      view_(view),
      runner_(kit_, RunnerSettingsOf(settings_, stop)),
      record_(std::move(record)),
      backupDue_(!settings_.backupDir.empty() && !settings_.dryRun && record_.backup.empty()) {
  record_.dryRun = settings_.dryRun;
  if (counting_) {
    // The observer holds this. runner_ is a member and the session cannot be copied, so the
    // pointer stays good as long as the runner can call it.
    runner_.Observe([this](const OperationNote& note) { view_.Operation(note, BusCalls()); });
  }
}

StepResult KitSession::Fail(const std::string& step, StepResult result) {
  Fail(step, ExitCodeOf(result.failure), result.failure.text);
  return result;
}

void KitSession::Fail(const std::string& step, int exitCode, const std::string& error) {
  record_.failedStep = step;
  record_.exitCode = exitCode;
  record_.error = error;
}

// To the caller and the record a stop is a failure like others, but the view is told through
// Stopped and gets no StepDone.
StepResult KitSession::Stop(const std::string& step, const StopRequest& stop, const std::string& what) {
  StepResult stopped;
  stopped.step = step;
  stopped.failure = {StepFailureKind::Stopped, stop.Before(what), stop.exitCode};
  view_.Stopped(stopped.failure.text);
  return Fail(step, std::move(stopped));
}

// The bus calls since this was last asked: with 5 counted then and 12 now it returns 7 and
// remembers 12. Asking moves the mark, so ask once per operation; -1 means that nothing is
// counted.
long KitSession::BusCalls() {
  if (!counting_) return -1;
  const long calls = counting_->Calls() - counted_;
  counted_ = counting_->Calls();
  return calls;
}

void KitSession::Operation(const std::string& what, const Outcome<>& outcome, std::int64_t start) {
  if (!counting_) return;
  const OperationNote note{what, outcome.result, outcome.refusedCalls, std::nullopt, clock_.NowMicros() - start};
  view_.Operation(note, BusCalls());
}

StepResult KitSession::Open(const KitSelector& selector) {
  if (const StopRequest stop = stop_.check()) return Stop("open", stop, "open");
  selector_ = selector;
  view_.StepBegins("open", nullptr);
  const std::int64_t start = clock_.NowMicros();
  const Outcome<> open = kit_.Open(selector);
  Operation("open the kit", open, start);
  StepResult opened = KitStep("open", open, kit_, settings_.strict);
  if (opened.Failed()) {
    view_.StepDone(opened, nullptr);
    return Fail("open", std::move(opened));
  }
  if (!settings_.readFirst) return opened;
  if (const StopRequest stop = stop_.check()) return Stop("read", stop, "read");
  view_.StepBegins("read", nullptr);
  // The registers as they were before the steps (kept from a first attempt).
  StepResult before = runner_.ReadSettings();
  view_.StepDone(before, nullptr);
  if (before.Failed()) return Fail("read", std::move(before));
  // An empty part means no attempt has read the chip yet. A retry brings the part along in its
  // record, so the values from before the first attempt's steps are kept and only now is renewed.
  if (record_.part.empty()) {
    record_.part = std::string(NameOf(ConfigRegister::Decode(before.config->byte).part));
    record_.before = {before.config->byte, before.trim};
  }
  record_.now = {before.config->byte, before.trim};
  return opened;
}

StepResult KitSession::Run(const Step& step) {
  if (const StopRequest stop = stop_.check()) {
    return Stop(StepName(step), stop, DescribeStep(step));
  }
  if (backupDue_ && WritesChip(step)) {
    backupDue_ = false;
    view_.StepBegins("backup", nullptr);
    StepResult backup = runner_.Backup(
        settings_.backupDir, settings_.backupSerial ? *settings_.backupSerial : ListedSerial(driver_, selector_));
    view_.StepDone(backup, nullptr);
    if (backup.Failed()) return Fail("backup", std::move(backup));
    record_.backup = backup.savedTo;
  }
  view_.StepBegins(StepName(step), &step);
  if (const auto* run = std::get_if<RunStep>(&step); run != nullptr && !settings_.dryRun) {
    view_.RunBegins(*run, runner_.Pins());
  }
  StepResult report = runner_.Run(step);
  // Folded before the failure is looked at, so a step that wrote and then failed its verify still
  // leaves what it wrote and read back in the record.
  Fold(step, report);
  // When the runner knows nothing of the chip, the values recorded earlier stand.
  if (const std::optional<ChipHeld>& known = runner_.Known()) record_.now = {known->configByte, known->trim};
  view_.StepDone(report, &step);
  if (report.Failed()) {
    // The name is copied first: Fail takes it by reference, and the report that holds it is moved
    // away in the same call.
    const std::string name = report.step;
    return Fail(name, std::move(report));
  }
  return report;
}

StepResult KitSession::Close() {
  const std::int64_t start = clock_.NowMicros();
  const Outcome<> close = kit_.Close();
  Operation("close the kit (supply off, lines idle)", close, start);
  StepResult report = KitStep("close", close, kit_, settings_.strict);
  // A link lost before has been reported by its own step; a lenient
  // session's refused call only goes on the result.
  if (close.linkFailure || (settings_.strict && close.refusedCalls > 0)) {
    view_.StepDone(report, nullptr);
    // The first failure wins: after a verify that ended with 3, the view still hears of the failed
    // close, but the record keeps 3 and the step it came from.
    if (record_.exitCode == kExitDone) Fail("close", kExitLinkFailed, report.failure.text);
    return report;
  }
  report.failure = {};
  return report;
}

// What a step's report adds to the record: what was written, what was read
// back, whether it agreed.
void KitSession::Fold(const Step& step, const StepResult& report) {
  if (report.dryRun) return;
  const bool programs = std::holds_alternative<ProgramStep>(step);
  const bool trims = std::holds_alternative<TrimStep>(step);
  if (report.programmed) record_.programmed.config = *report.programmed;
  if (trims) record_.programmed.trim = std::get<TrimStep>(step).value;
  if (programs) {
    const ProgramStep& program = std::get<ProgramStep>(step);
    // A trim from the settings file counts as programmed only when the file has one, the step did
    // not skip it and the report carries a trim value.
    if (program.from && program.from->trim && !report.trimSkipped && report.trim) {
      record_.programmed.trim = *program.from->trim;
    }
    // What was read back (a settings file of the other part is refused after a read alone).
    if (report.config && report.programmed) record_.readBack.config = report.config->byte;
  }
  if ((programs || trims) && report.trim) record_.readBack.trim = *report.trim;
  // One disagreement sticks: results of true, false, true leave true, then false, then false. A
  // step without a result changes nothing, so the field stays empty when no step verified.
  if (report.verified) record_.verified = record_.verified.value_or(true) && *report.verified;
  if (!report.settingsFile.empty()) record_.settingsFile = report.settingsFile;
}

void RunSteps(KitSession& session, const KitSelector& selector, const std::vector<Step>& steps) {
  if (!session.Open(selector).Failed()) {
    for (const Step& step : steps) {
      if (session.Run(step).Failed()) break;
    }
  }
  // Runs after a failed open or step too; the failure already in the record is left as it is.
  session.Close();
}

std::string ListedSerial(Driver& driver, const KitSelector& selector) {
  // A selector by serial number already holds the answer, so the driver need not list the kits.
  if (selector.BySerial()) return selector.serial;
  const KitList list = driver.ListKits();
  for (const KitEntry& kit : list.kits) {
    if (selector.ByUsbPath() ? kit.usbPath == selector.usbPath : kit.index == selector.index) return kit.serial;
  }
  return {};
}

}  // namespace quillon
