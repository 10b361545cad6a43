#include "cli/batch_runner.h"

#include <chrono>
#include <memory>
#include <thread>
#include <variant>

#include "chip/kit.h"
#include "chip/printable_text.h"
#include "cli/exit_codes.h"
#include "cli/step_runner.h"

namespace quillon::cli {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void Fail(KitRecord& record, const std::string& step, int exitCode, const std::string& error) {
  record.failedStep = step;
  record.exitCode = exitCode;
  record.error = error;
}

// What a step's report adds to the record: what was written, what was read
// back, whether it agreed.
void Fold(KitRecord& record, const Step& step, const StepReport& report) {
  const bool programs = std::holds_alternative<ProgramStep>(step);
  const bool trims = std::holds_alternative<TrimStep>(step);
  if (report.programmed) record.programmed.config = *report.programmed;
  if (trims) record.programmed.trim = std::get<TrimStep>(step).value;
  if (programs) {
    const ProgramStep& program = std::get<ProgramStep>(step);
    if (program.from && program.from->trim && !report.trimSkipped && report.trim) {
      record.programmed.trim = *program.from->trim;
    }
    if (report.config) record.readBack.config = report.configByte;
  }
  if ((programs || trims) && report.trim) record.readBack.trim = *report.trim;
  if (report.verified) record.verified = record.verified.value_or(true) && *report.verified;
}

// The messages of the kit's lower layers that the error does not say.
void ShowMessages(BatchProgress& progress, std::size_t slot, const Notices& notices) {
  for (const Notice& notice : AsideFromError(notices)) progress.Message(slot, NoticeLine(notice));
}

// The registers as they were before the steps.
bool ReadBefore(StepRunner& runner, KitRecord& record, BatchProgress& progress, std::size_t slot) {
  const StepReport config = runner.Run(ReadStep{});
  ShowMessages(progress, slot, config.notices);
  if (config.exitCode != kExitDone) {
    Fail(record, "read", config.exitCode, config.error);
    return false;
  }
  if (config.config) {
    record.part = std::string(NameOf(config.config->part));
    record.before.config = config.configByte;
    if (config.config->part != ChipPart::ZT7410C) return true;
  }
  const StepReport trim = runner.Run(TrimReadStep{});
  ShowMessages(progress, slot, trim.notices);
  if (trim.exitCode != kExitDone) {
    Fail(record, "trim read", trim.exitCode, trim.error);
    return false;
  }
  record.before.trim = trim.trim;
  return true;
}

// A stop before the step: the record says so, and the kit goes no further.
bool Stopped(const BatchPlan& plan, KitRecord& record, const std::string& step, const std::string& described) {
  const StopRequest stop = plan.stopRequested();
  if (!stop) return false;
  Fail(record, step, stop.exitCode, stop.Before(PrintableText(described)));
  return true;
}

void RunSteps(std::size_t slot, const BatchPlan& plan, Kit& kit, KitRecord& record, BatchProgress& progress) {
  StepRunner runner(kit);
  if (Stopped(plan, record, "read", "read")) return;
  progress.Update(slot, "read", "running");
  if (!ReadBefore(runner, record, progress, slot)) return;
  for (const Step& step : plan.steps) {
    if (Stopped(plan, record, StepName(step), DescribeStep(step))) return;
    progress.Update(slot, DescribeStep(step), "running");
    const StepReport report = runner.Run(step);
    ShowMessages(progress, slot, report.notices);
    Fold(record, step, report);
    if (report.exitCode != kExitDone) {
      Fail(record, report.step, report.exitCode, report.error);
      return;
    }
  }
}

void RunKit(std::size_t slot, const BatchTarget& target, const BatchPlan& plan, BatchProgress& progress,
            KitRecord& record) {
  const auto start = std::chrono::steady_clock::now();
  record.index = target.index;
  record.serial = target.serial;
  std::unique_ptr<Clock> clock;
  if (plan.noWait) {
    clock = std::make_unique<ManualClock>();
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  if (Stopped(plan, record, "open", "open")) {
    progress.Update(slot, record.failedStep, "failed: " + FirstLine(record.error));
    plan.recordDone(record);
    return;
  }
  progress.Update(slot, "open", "running");
  SessionDriver driver = plan.makeDriver(*clock);
  if (driver.driver == nullptr) {
    Fail(record, "open", driver.badTrace ? kExitUsage : kExitLinkFailed, driver.error);
  } else {
    Kit kit(*driver.driver, *clock);
    KitSelector selector;
    selector.index = target.index;
    selector.serial = target.serial;
    selector.serialUnique = true;  // the listing has made sure
    if (const Outcome<> open = kit.Open(selector); !open.Succeeded()) {
      ShowMessages(progress, slot, open.notices);
      const Failure failure = ExitFailureOf(open, kit);
      Fail(record, "open", failure.exitCode, failure.error);
    } else {
      RunSteps(slot, plan, kit, record, progress);
    }
    if (const Outcome<> close = kit.Close(); close.linkFailure || close.refusedCalls > 0) {
      ShowMessages(progress, slot, close.notices);
      if (record.exitCode == kExitDone) Fail(record, "close", kExitLinkFailed, ExitFailureOf(close, kit).error);
    }
  }
  record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (record.exitCode == kExitDone) {
    progress.Update(slot, "all steps", record.verified == false ? "done, not verified" : "done");
  } else {
    progress.Update(slot, record.failedStep, "failed: " + FirstLine(record.error));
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

}  // namespace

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

}  // namespace quillon::cli
