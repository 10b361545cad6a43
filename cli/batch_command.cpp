#include "cli/batch_command.h"

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/bench_view.h"
#include "session/bench.h"
#include "session/report.h"
#include "session/watch.h"
#include "session/exit_codes.h"
#include "cli/kit_listing.h"
#include "cli/run_stop.h"
#include "link/clock.h"
#include "link/printable_text.h"
#include "options/make_driver.h"

namespace quillon::cli {
namespace {

struct Listed {
  MadeDriver made;  // kept: a production loop lists again and again
  KitList list;
  std::string error;  // the driver could not be made
  int exitCode = kExitLinkFailed;  // and why: the --sim-state file is the user's to mend
};

// Listing never waits: a manual clock is enough.
Listed ListWith(const KitOptions& options, ManualClock& clock) {
  Listed listed;
  listed.made = MakeDriver(options, clock);
  if (listed.made.driver == nullptr) {
    listed.error = listed.made.error;
    listed.exitCode = listed.made.badStateFile ? kExitUsage : kExitLinkFailed;
    return listed;
  }
  listed.list = listed.made.driver->ListKits();
  return listed;
}

// No kit to list or to run on, and what to do.
std::string NoKitText(const std::string& driver) {
  return "the " + driver + " driver finds no kit: plug one in and check that the system sees it (lsusb -d "
         "0403:6001), or choose another driver (--driver)";
}

// Standard output could not be written: a closed pipe is SIGPIPE's stop
// (the process ends by it once the kits are closed), anything else exit 5.
int OutputFailed(StandardOutput& out, const ErrorLine& error, DeferredStopSignals& signals) {
  const StopRequest stop = StopRequested(signals, out);
  if (stop.exitCode == kExitOutputFailed) error(out.Describe());
  return stop.exitCode;
}

}  // namespace

int RunList(const Invocation& invocation, StandardOutput& out, const ErrorLine& error,
            DeferredStopSignals& signals) {
  ManualClock clock;
  const Listed listed = ListWith(invocation.options, clock);
  if (!listed.error.empty()) {
    error(listed.error);
    return listed.exitCode;
  }
  if (!listed.list.available) {
    error(listed.list.error);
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

int RunAll(const Invocation& invocation, std::unique_ptr<KeptFile> reportFile, std::unique_ptr<AppendLog> reportLog,
           StandardOutput& out, const ErrorLine& error, DeferredStopSignals& signals, Journal& journal) {
  const Options& options = invocation.options;
  // The listing's own driver (a production loop asks it again and again),
  // untraced: each kit's trace is its own.
  ManualClock listingClock;
  KitOptions listing = options;
  listing.tracePath.clear();
  Listed listed = ListWith(listing, listingClock);
  if (!listed.error.empty()) {
    error(listed.error);
    return listed.exitCode;
  }
  if (!listed.list.available && !options.watch) {
    error("--all needs the kits listed: " + listed.list.error);
    return kExitLinkFailed;
  }
  if (listed.list.kits.empty() && !options.watch) {
    error("--all: " + NoKitText(options.driver));
    return kExitLinkFailed;
  }
  if (!options.watch) listed.made.driver.reset();  // listed once: each kit makes its own
  // A production loop starts with no kit: each comes as it is listed.
  const std::vector<BatchTarget> targets = options.watch ? std::vector<BatchTarget>() : TargetsOf(listed.list);

  std::unique_ptr<ReportWriter> writer;
  if (reportLog != nullptr) {
    AppendLog* log = reportLog.get();
    writer = std::make_unique<ReportWriter>(
        ReportWriter::Appender{[log](const std::string& lines) { return log->Append(lines); },
                               [log] { return log->Error(); }},
        options.reportFormat, log->WasEmpty());
  } else {
    writer = std::make_unique<ReportWriter>(reportFile.get(), options.reportFormat);
  }
  ReportWriter& report = *writer;
  if (!report.Begin()) {
    // Not even the header: no kit touched, nothing worth keeping.
    error("--report: " + report.Error());
    return kExitUsage;
  }
  std::vector<std::string> labels;
  for (const BatchTarget& target : targets) labels.push_back(target.label);
  const bool shown = !options.quiet && !options.json;
  // In place only when every kit's line stays on the screen, and nothing
  // else (-v) writes to the terminal meanwhile; a production loop's kits
  // come and go, each change on a line of its own.
  const bool inPlace =
      shown && !options.verbose && !options.watch && BatchProgress::FitsInPlace(out.File(), labels.size());
  BatchProgress progress(shown ? out.File() : nullptr, labels, inPlace);

  BatchPlan plan;
  plan.tool = "quillonctl " QUILLON_VERSION;
  plan.steps = invocation.steps;
  plan.noWait = options.simNoWait;
  plan.dryRun = options.dryRun;
  plan.backupDir = options.backupDir;
  plan.retry = options.retry;
  plan.makeDriver = [&options](Clock& clock, const BatchTarget& target) {
    if (options.tracePath.empty()) return MakeDriver(options, clock);
    KitOptions traced = options;
    traced.tracePath = KitTracePath(options.tracePath, target);
    return MakeDriver(traced, clock);
  };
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
  // process is decided once all have ended. Ctrl+C is a production loop's
  // normal end.
  std::atomic<bool> interruptAccepted{options.watch};
  plan.control.acceptInterrupt = [&interruptAccepted] { interruptAccepted.store(true); };
  BatchView view(targets, progress, journal, report);
  std::vector<KitRecord> records;
  if (options.watch) {
    if (shown) out.Put("Each kit is run as it is plugged in; Ctrl+C ends the loop.\n");
    WatchPlan watch;
    watch.listKits = [&listed] { return listed.made.driver->ListKits(); };
    records = RunWatch(plan, watch, view);
  } else {
    records = RunBatch(targets, plan, view);
  }
  if (const int failed = progress.WriteError(); failed != 0) out.Note(failed);
  if (interruptAccepted.load()) {
    bool stoppedByIt = false;
    for (const KitRecord& record : records) stoppedByIt = stoppedByIt || record.exitCode == ExitCodeOfSignal(SIGINT);
    if (!stoppedByIt) signals.Accept(SIGINT);
  }

  for (std::size_t i = 0; i < records.size(); ++i) {
    const KitRecord& record = records[i];
    if (record.exitCode == kExitDone) continue;
    error((i < targets.size() ? targets[i].label : Outside(record.serial)) + ": " + record.failedStep + ": " +
          record.error);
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
