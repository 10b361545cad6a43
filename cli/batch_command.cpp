#include "cli/batch_command.h"

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/batch_report.h"
#include "cli/batch_runner.h"
#include "cli/exit_codes.h"
#include "cli/kit_listing.h"
#include "cli/run_stop.h"
#include "cli/session_driver.h"
#include "link/clock.h"
#include "link/printable_text.h"

namespace quillon::cli {
namespace {

struct Listed {
  KitList list;
  std::string error;  // the driver could not be made
};

// Listing never waits: a manual clock is enough.
Listed ListWith(const Invocation& invocation, const Inputs& inputs) {
  ManualClock clock;
  SessionDriver driver = MakeSessionDriver(invocation.options, inputs.simState, clock);
  if (driver.driver == nullptr) return {{}, driver.error};
  return {driver.driver->ListKits(), {}};
}

// No kit to list or to run on, and what to do.
std::string NoKitText(const std::string& driver) {
  return "the " + driver + " driver finds no kit: plug one in and check that the system sees it (lsusb -d "
         "0403:6001), or choose another driver (--driver)";
}

// Each kit by its serial number, unless it has none or shares it with
// another (then by its index). Serial numbers come from the kits: shown
// with control characters escaped; a shared one with the kit's index.
std::vector<BatchTarget> TargetsOf(const KitList& list) {
  std::map<std::string, int> seen;
  for (const KitEntry& kit : list.kits) ++seen[kit.serial];
  std::vector<BatchTarget> targets;
  for (const KitEntry& kit : list.kits) {
    const bool unique = !kit.serial.empty() && seen[kit.serial] == 1;
    BatchTarget target{kit.index, unique ? kit.serial : std::string(), kit.serial, kit.usbPath, {}};
    target.label = unique ? PrintableText(kit.serial) : PrintableText(kit.serial) + "#" + std::to_string(kit.index);
    targets.push_back(std::move(target));
  }
  return targets;
}

// The report as the kits finish: one line each, straight into the new file
// (any thread may add one), the first failure kept. The new file is made
// with the first record (a CSV header goes with it), so that a batch killed
// before any kit finished leaves none.
class ReportWriter {
 public:
  ReportWriter(KeptFile* file, ReportFormat format)
      : file_(file), format_(format), headerDue_(format == ReportFormat::Csv) {}

  // A report written in place (a FIFO, a device) takes its CSV header at
  // once: one that cannot is refused before any kit is touched.
  bool Begin() { return file_ == nullptr || !file_->InPlace() || !headerDue_ || Add(""); }
  void Record(const KitRecord& record) {
    const std::lock_guard<std::mutex> hold(lock_);
    Add(format_ == ReportFormat::Csv ? FormatCsvLine(record) : FormatJsonLine(record));
  }
  bool Failed() const { return failed_.load(); }
  // All written: the new file takes the old report's place.
  bool Finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (file_ == nullptr) return true;
    if (headerDue_) Add("");
    if (!failed_.load() && !file_->Commit()) failed_.store(true);
    return !failed_.load();
  }
  // Why it failed, and where the records written so far are.
  std::string Error() const {
    std::string text = file_->Error();
    if (!file_->InPlace() && !file_->NewPath().empty()) {
      file_->LeaveBehind();
      text += "; the records written so far are in \"" + PrintableText(file_->NewPath()) + "\"";
    }
    return text;
  }

 private:
  bool Add(const std::string& line) {
    if (file_ == nullptr || failed_.load()) return false;
    const std::string text = headerDue_ ? CsvHeader() + line : line;
    headerDue_ = false;
    if (file_->Write(text)) return true;
    failed_.store(true);
    return false;
  }

  KeptFile* file_;
  ReportFormat format_;
  bool headerDue_;
  std::mutex lock_;
  std::atomic<bool> failed_{false};
};

// Standard output could not be written: a closed pipe is SIGPIPE's stop
// (the process ends by it once the kits are closed), anything else exit 5.
int OutputFailed(StandardOutput& out, const ErrorLine& error, DeferredStopSignals& signals) {
  const StopRequest stop = StopRequested(signals, out);
  if (stop.exitCode == kExitOutputFailed) error(out.Describe());
  return stop.exitCode;
}

}  // namespace

int RunList(const Invocation& invocation, const Inputs& inputs, StandardOutput& out, const ErrorLine& error,
            DeferredStopSignals& signals) {
  const Listed listed = ListWith(invocation, inputs);
  if (!listed.error.empty()) {
    error(PrintableText(listed.error));
    return kExitLinkFailed;
  }
  if (!listed.list.available) {
    error(PrintableText(listed.list.error));
    return kExitLinkFailed;
  }
  if (listed.list.kits.empty()) {
    error(NoKitText(invocation.options.driver));
    return kExitLinkFailed;
  }
  const std::string text =
      invocation.options.json ? FormatKitListJson(listed.list) : FormatKitListText(listed.list);
  if (!out.Put(text)) return OutputFailed(out, error, signals);
  return kExitDone;
}

int RunAll(const Invocation& invocation, const Inputs& inputs, std::unique_ptr<KeptFile> reportFile,
           StandardOutput& out, const ErrorLine& error, DeferredStopSignals& signals, Journal& journal) {
  const Options& options = invocation.options;
  const Listed listed = ListWith(invocation, inputs);
  if (!listed.error.empty()) {
    error(PrintableText(listed.error));
    return kExitLinkFailed;
  }
  if (!listed.list.available) {
    error("--all needs the kits listed: " + PrintableText(listed.list.error));
    return kExitLinkFailed;
  }
  if (listed.list.kits.empty()) {
    error("--all: " + NoKitText(options.driver));
    return kExitLinkFailed;
  }
  const std::vector<BatchTarget> targets = TargetsOf(listed.list);

  ReportWriter report(reportFile.get(), options.reportFormat);
  if (!report.Begin()) {
    // Not even the header: no kit touched, nothing worth keeping.
    error("--report: " + reportFile->Error());
    return kExitUsage;
  }
  std::vector<std::string> labels;
  for (const BatchTarget& target : targets) labels.push_back(target.label);
  const bool shown = !options.quiet && !options.json;
  // In place only when every kit's line stays on the screen, and nothing
  // else (-v) writes to the terminal meanwhile.
  const bool inPlace = shown && !options.verbose && BatchProgress::FitsInPlace(out.File(), labels.size());
  BatchProgress progress(shown ? out.File() : nullptr, labels, inPlace);

  BatchPlan plan;
  plan.steps = invocation.steps;
  plan.noWait = options.simNoWait;
  plan.dryRun = options.dryRun;
  plan.backupDir = options.backupDir;
  plan.retry = options.retry;
  plan.journal = &journal;
  plan.makeDriver = [&options, &inputs](Clock& clock) { return MakeSessionDriver(options, inputs.simState, clock); };
  auto stopRequested = [&signals, &out, &progress, &report] {
    if (const int failed = progress.WriteError(); failed != 0) out.Note(failed);
    if (StopRequest stop = StopRequested(signals, out)) return stop;
    if (report.Failed()) return StopRequest{kExitUsage, "--report could not be written"};
    return StopRequest{};
  };
  plan.control.check = stopRequested;
  plan.control.wait = [&signals, stopRequested](int milliseconds) {
    if (StopRequest stop = stopRequested()) return stop;
    signals.WaitFor(milliseconds);
    return stopRequested();
  };
  // Every kit in an untimed run sees the same Ctrl+C: whether it ends the
  // process is decided once all have ended.
  std::atomic<bool> interruptAccepted{false};
  plan.control.acceptInterrupt = [&interruptAccepted] { interruptAccepted.store(true); };
  plan.recordDone = [&report](const KitRecord& record) { report.Record(record); };
  const std::vector<KitRecord> records = RunBatch(targets, plan, progress);
  if (const int failed = progress.WriteError(); failed != 0) out.Note(failed);
  if (interruptAccepted.load()) {
    bool stoppedByIt = false;
    for (const KitRecord& record : records) stoppedByIt = stoppedByIt || record.exitCode == ExitCodeOfSignal(SIGINT);
    if (!stoppedByIt) signals.Accept(SIGINT);
  }

  for (std::size_t i = 0; i < records.size(); ++i) {
    const KitRecord& record = records[i];
    if (record.exitCode == kExitDone) continue;
    error(targets[i].label + ": " + record.failedStep + ": " + record.error);
  }
  if (options.json) {
    for (const KitRecord& record : records) {
      if (!out.Put(FormatJsonLine(record))) break;
    }
  } else if (!options.quiet) {
    out.Put(SummaryLine(records, targets) + "\n");
  }
  journal.Record("", SummaryLine(records, targets));
  int exitCode = WorstExitCode(records);
  if (!report.Finish()) {
    error("--report: " + report.Error());
    exitCode = kExitUsage;
  } else if (out.Failed()) {
    if (const int stopped = OutputFailed(out, error, signals); stopped != 0) exitCode = stopped;
  }
  return exitCode;
}

}  // namespace quillon::cli
