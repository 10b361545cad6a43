#include "cli/batch_runner.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <variant>

#include "chip/kit.h"
#include "cli/counting_driver.h"
#include "cli/exit_codes.h"
#include "cli/step_output.h"
#include "cli/step_runner.h"
#include "link/printable_text.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "0"
#endif

namespace quillon::cli {
namespace {

// A retry waits this long first: time for a kit to settle on the bus again.
constexpr int kRetryPauseMs = 1000;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void Fail(KitRecord& record, const std::string& step, int exitCode, const std::string& error) {
  record.failedStep = step;
  record.exitCode = exitCode;
  record.error = error;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// What a step's report adds to the record: what was written, what was read
// back, whether it agreed.
void Fold(KitRecord& record, const Step& step, const StepReport& report) {
  if (report.dryRun) return;
  const bool programs = std::holds_alternative<ProgramStep>(step);
  const bool trims = std::holds_alternative<TrimStep>(step);
  if (report.programmed) record.programmed.config = *report.programmed;
  if (trims) record.programmed.trim = std::get<TrimStep>(step).value;
  if (programs) {
    const ProgramStep& program = std::get<ProgramStep>(step);
    if (program.from && program.from->trim && !report.trimSkipped && report.trim) {
      record.programmed.trim = *program.from->trim;
    }
    // What was read back (a settings file of the other part is refused after a read alone).
    if (report.config && report.programmed) record.readBack.config = report.configByte;
  }
  if ((programs || trims) && report.trim) record.readBack.trim = *report.trim;
  if (report.verified) record.verified = record.verified.value_or(true) && *report.verified;
  if (!report.settingsFile.empty()) record.settingsFile = report.settingsFile;
}

// What one kit's thread has to hand.
struct KitRun {
  std::size_t slot;
  const BatchTarget& target;
  const BatchPlan& plan;
  BatchProgress& progress;
  KitRecord& record;
  Clock& clock;
  CountingDriver* counting;  // with -v and --log: the kit's bus calls
};

// The bus calls since the last time asked; -1 when not counted.
long BusCallsSince(const KitRun& run, long& counted) {
  if (run.counting == nullptr) return -1;
  const long calls = run.counting->Calls() - counted;
  counted = run.counting->Calls();
  return calls;
}

// The messages of the kit's lower layers that the error does not say.
void ShowMessages(const KitRun& run, const Notices& notices) {
  for (const Notice& notice : AsideFromError(notices)) {
    run.progress.Message(run.slot, NoticeLine(notice));
    if (run.plan.journal != nullptr) run.plan.journal->Record(run.target.label, NoticeLine(notice));
  }
}

// A stop before the step: the record says so, and the kit goes no further.
bool Stopped(const KitRun& run, const std::string& step, const std::string& described) {
  const StopRequest stop = run.plan.control.check();
  if (!stop) return false;
  Fail(run.record, step, stop.exitCode, stop.Before(PrintableText(described)));
  return true;
}

std::string RunningState(const Step& step) {
  const auto* run = std::get_if<RunStep>(&step);
  if (run == nullptr) return "running";
  return run->duration ? "the kit runs for " + run->durationText : "the kit runs until Ctrl+C";
}

void RunSteps(const KitRun& run, Kit& kit, bool& backedUp) {
  KitRecord& record = run.record;
  RunnerSettings settings;
  settings.dryRun = run.plan.dryRun;
  settings.realWait = !run.plan.noWait;
  settings.stop = &run.plan.control;
  StepRunner runner(kit, settings);
  Journal* journal = run.plan.journal;
  long counted = run.counting != nullptr ? run.counting->Calls() : 0;
  if (journal != nullptr && journal->Active()) {
    runner.Observe([journal, &run, &counted](const OperationNote& note) {
      journal->Detail(run.target.label, OperationLine(note, BusCallsSince(run, counted)));
    });
  }
  if (Stopped(run, "read", "read")) return;
  run.progress.Update(run.slot, "read", "running");
  // The registers as they were before the steps (kept from a first attempt).
  const StepReport before = runner.ReadSettings();
  ShowMessages(run, before.notices);
  if (before.exitCode != kExitDone) {
    Fail(record, "read", before.exitCode, before.error);
    return;
  }
  if (record.part.empty()) {
    record.part = std::string(NameOf(before.config->part));
    record.before = {before.configByte, before.trim};
  }
  record.now = {before.configByte, before.trim};
  for (const Step& step : run.plan.steps) {
    if (Stopped(run, StepName(step), DescribeStep(step))) return;
    if (!run.plan.backupDir.empty() && !run.plan.dryRun && !backedUp && WritesChip(step)) {
      run.progress.Update(run.slot, "backup", "running");
      const StepReport backup = runner.Backup(run.plan.backupDir, run.target.listedSerial);
      ShowMessages(run, backup.notices);
      if (backup.exitCode != kExitDone) {
        Fail(record, "backup", backup.exitCode, backup.error);
        return;
      }
      backedUp = true;
      record.backup = backup.savedTo;
      if (journal != nullptr) journal->Record(run.target.label, "backup: saved " + backup.savedTo);
    }
    run.progress.Update(run.slot, DescribeStep(step), RunningState(step));
    const StepReport report = runner.Run(step);
    ShowMessages(run, report.notices);
    Fold(record, step, report);
    if (const std::optional<ChipHeld>& known = runner.Known()) record.now = {known->configByte, known->trim};
    const std::string text = FormatText(report);
    if (journal != nullptr && !text.empty()) journal->Record(run.target.label, text.substr(0, text.size() - 1));
    // What a dry run would write, what a verify found: worth a line.
    if ((report.dryRun || std::holds_alternative<VerifyStep>(step)) && !text.empty() && report.exitCode == kExitDone) {
      run.progress.Message(run.slot, text.substr(0, text.size() - 1));
    }
    if (report.exitCode != kExitDone) {
      Fail(record, report.step, report.exitCode, report.error);
      return;
    }
  }
}

// One attempt: open, the steps, close.
void Attempt(const KitRun& run, Driver& driver, bool& backedUp, bool mayRetry) {
  KitRecord& record = run.record;
  Kit kit(driver, run.clock);
  KitSelector selector;
  selector.index = run.target.index;
  selector.serial = run.target.serial;
  selector.serialUnique = true;  // the listing has made sure
  if (const Outcome<> open = kit.Open(selector); !open.Succeeded()) {
    ShowMessages(run, open.notices);
    const Failure failure = ExitFailureOf(open, kit);
    Fail(record, "open", failure.exitCode, failure.error);
  } else {
    RunSteps(run, kit, backedUp);
  }
  if (const Outcome<> close = kit.Close(); close.linkFailure || close.refusedCalls > 0) {
    ShowMessages(run, close.notices);
    if (record.exitCode == kExitDone) Fail(record, "close", kExitLinkFailed, ExitFailureOf(close, kit).error);
  }
  // The device goes back to the driver, to be opened afresh.
  if (mayRetry && record.exitCode == kExitLinkFailed) kit.ReleaseDevice();
}

void RunKit(std::size_t slot, const BatchTarget& target, const BatchPlan& plan, BatchProgress& progress,
            KitRecord& record) {
  const auto start = std::chrono::steady_clock::now();
  record.index = target.index;
  record.serial = target.listedSerial;
  record.usbPath = target.usbPath;
  record.time = UtcNow();
  record.version = "quillonctl " QUILLON_VERSION;
  record.dryRun = plan.dryRun;
  std::unique_ptr<Clock> clock;
  if (plan.noWait) {
    clock = std::make_unique<ManualClock>();
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  KitRun run{slot, target, plan, progress, record, *clock, nullptr};
  // The driver outlives the kit's record being done, so whoever takes the
  // record may still look at the board (a simulated kit's counts).
  SessionDriver driver;
  if (!Stopped(run, "open", "open")) {
    progress.Update(slot, "open", "running");
    driver = plan.makeDriver(*clock);
    if (driver.driver == nullptr) {
      Fail(record, "open", driver.badTrace ? kExitUsage : kExitLinkFailed, driver.error);
    } else {
      std::unique_ptr<CountingDriver> counting;
      if (plan.journal != nullptr && plan.journal->Active()) {
        counting = std::make_unique<CountingDriver>(*driver.driver);
        run.counting = counting.get();
      }
      Driver& used = counting ? static_cast<Driver&>(*counting) : *driver.driver;
      bool backedUp = false;
      for (int attempt = 1;; ++attempt) {
        record.attempts = attempt;
        Attempt(run, used, backedUp, attempt <= plan.retry);
        if (record.exitCode != kExitLinkFailed || attempt > plan.retry) break;
        const std::string why = FirstLine(record.error);
        if (Stopped(run, record.failedStep, "retry")) break;
        progress.Update(slot, record.failedStep,
                        "retry " + std::to_string(attempt) + " of " + std::to_string(plan.retry) + " after: " + why);
        if (plan.journal != nullptr) plan.journal->Record(target.label, "retry after " + record.failedStep + ": " + why);
        clock->SleepMs(kRetryPauseMs);
        // What the failed attempt wrote and read back is not this one's.
        record.programmed = {};
        record.readBack = {};
        record.verified.reset();
        Fail(record, "", kExitDone, "");
      }
    }
  }
  record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Update(slot, "", FinalState(record));
  if (plan.journal != nullptr) {
    plan.journal->Record(target.label, FinalState(record) + " (exit code " + std::to_string(record.exitCode) + ")");
  }
  plan.recordDone(record);
}

int Rank(int exitCode) {
  switch (exitCode) {
    case kExitDone: return 0;
    case kExitNoInternalCap: return 1;
    case kExitVerifyFailed: return 2;
    case kExitLinkFailed: return 3;
    case kExitUsage: return 5;
    default: return 4;  // stopped (a signal, standard output)
  }
}

// "part=ZT7410C counter=1K mode=monostable power=low trip=low trim=0": short
// enough for a line of the view (the records have the bytes).
std::string Values(const KitRecord& record) {
  if (!record.now.config) return {};
  const ConfigRegister config = ConfigRegister::Decode(static_cast<std::uint8_t>(*record.now.config));
  std::string text = "part=" + std::string(NameOf(config.part)) + " counter=" + std::string(NameOf(config.counter)) +
                     " mode=" + std::string(NameOf(config.mode)) + " power=" + std::string(NameOf(config.power)) +
                     " trip=" + std::string(NameOf(config.trip));
  if (record.now.trim) text += " trim=" + std::to_string(*record.now.trim);
  return text;
}

}  // namespace

std::string FinalState(const KitRecord& record) {
  if (record.exitCode == kExitVerifyFailed) return "differs: " + FirstLine(record.error);
  if (record.exitCode != kExitDone) {
    return "failed (" + (record.failedStep.empty() ? std::string("stop") : record.failedStep) +
           "): " + FirstLine(record.error);
  }
  std::string state = record.verified == true ? "done, verified" : "done";
  if (record.dryRun) state += " (--dry-run: nothing written)";
  const std::string values = Values(record);
  return values.empty() ? state : state + ": " + values;
}

std::vector<KitRecord> RunBatch(const std::vector<BatchTarget>& targets, const BatchPlan& plan,
                                BatchProgress& progress) {
  std::vector<KitRecord> records(targets.size());
  std::vector<std::thread> threads;
  threads.reserve(targets.size());
  for (std::size_t slot = 0; slot < targets.size(); ++slot) {
    threads.emplace_back(RunKit, slot, std::cref(targets[slot]), std::cref(plan), std::ref(progress),
                         std::ref(records[slot]));
  }
  for (std::thread& thread : threads) thread.join();
  return records;
}

int WorstExitCode(const std::vector<KitRecord>& records) {
  int worst = kExitDone;
  for (const KitRecord& record : records) {
    if (Rank(record.exitCode) > Rank(worst)) worst = record.exitCode;
  }
  return worst;
}

std::string SummaryLine(const std::vector<KitRecord>& records, const std::vector<BatchTarget>& targets) {
  int verified = 0, done = 0, differ = 0, failed = 0;
  std::string not_;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const KitRecord& record = records[i];
    if (record.exitCode == kExitDone) {
      ++(record.verified == true ? verified : done);
      continue;
    }
    ++(record.exitCode == kExitVerifyFailed ? differ : failed);
    not_ += (not_.empty() ? "" : ", ") + (i < targets.size() ? targets[i].label : PrintableText(record.serial));
  }
  std::string line = std::to_string(records.size()) + (records.size() == 1 ? " kit" : " kits") + ":";
  std::string counts;
  auto add = [&counts](int count, const char* what) {
    if (count > 0) counts += (counts.empty() ? " " : ", ") + std::to_string(count) + " " + what;
  };
  add(verified, "verified");
  add(done, "done");
  add(differ, differ == 1 ? "differs" : "differ");
  add(failed, "failed");
  line += counts;
  if (!not_.empty()) line += std::string("; not ") + (verified > 0 || differ > 0 ? "verified" : "done") + ": " + not_;
  return line;
}

}  // namespace quillon::cli
