#include "python/run_all.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "chip/backup_file.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "python/list_kits.h"
#include "session/exit_codes.h"

namespace quillon::python {
namespace {

// The script shows nothing as the kits go: the records say it all, and
// the report takes each as its kit finishes. A loop's kits come as they
// are plugged in, each with a view of its own.
class ReportingView final : public WatchView {
 public:
  ReportingView(std::size_t kits, ReportWriter& report, const BenchHooks& hooks)
      : views_(kits), report_(report), hooks_(hooks) {}
  SessionView& KitView(std::size_t slot) override {
    std::lock_guard lock(mutex_);
    return views_.at(slot);
  }
  void Arrived(std::size_t slot, const BatchTarget& target) override {
    std::lock_guard lock(mutex_);
    views_.emplace_back();
    slots_[&target] = slot;
  }
  // A loop's kit's slot: the loop keeps the target it came with.
  std::size_t SlotOf(const BatchTarget& target) {
    std::lock_guard lock(mutex_);
    return slots_.at(&target);
  }
  void Done(std::size_t slot, const KitRecord& record) override {
    report_.Record(record);
    hooks_.done(slot, record);
  }

 private:
  std::mutex mutex_;
  std::deque<SessionView> views_;  // a deque: a kit's thread keeps its view by reference
  std::map<const BatchTarget*, std::size_t> slots_;
  ReportWriter& report_;
  const BenchHooks& hooks_;
};

StepFailure Unusable(StepFailureKind kind, std::string text) { return {kind, std::move(text), 0}; }

}  // namespace

Bench PrepareBench(const BenchRequest& request) {
  Bench bench;
  if (!request.backupDir.empty()) {
    if (std::string problem = BackupFolderProblem(request.backupDir); !problem.empty()) {
      bench.failure = Unusable(StepFailureKind::SettingsFile, "backup: " + problem);
      return bench;
    }
  }
  if (request.watch) {
    // A loop may start with no kit: each comes as it is listed. Untraced:
    // each kit's trace is its own.
    KitOptions listing = request.options;
    listing.tracePath.clear();
    bench.listingClock = std::make_unique<ManualClock>();
    bench.listing = MakeDriver(listing, *bench.listingClock);
    if (!bench.listing.driver) {
      bench.failure = Unusable(StepFailureKind::NotOpened, bench.listing.error);
      return bench;
    }
  } else {
    const Listing listing = ListKits(request.options);
    if (!listing.error.empty()) {
      bench.failure = Unusable(StepFailureKind::NotOpened, listing.error);
      return bench;
    }
    if (listing.list.kits.empty()) {
      bench.failure = Unusable(StepFailureKind::NotOpened,
                               "run_all: the " + request.options.driver +
                                   " driver finds no kit: plug one in and check that the system sees it (lsusb -d "
                                   "0403:6001), or choose another driver");
      return bench;
    }
    bench.targets = TargetsOf(listing.list);
  }
  if (!request.reportPath.empty() && request.watch) {
    // A loop has no end to wait for: its report is appended to as it goes.
    std::string error;
    bench.reportLog = AppendLog::Open(request.reportPath, error);
    if (!bench.reportLog) bench.failure = Unusable(StepFailureKind::SettingsFile, "report: " + error);
  } else if (!request.reportPath.empty()) {
    std::string error;
    bench.report = KeptFile::Create(request.reportPath, error, KeptFile::Leftovers::Keep);
    if (!bench.report) {
      bench.failure = Unusable(StepFailureKind::SettingsFile, "report: " + error);
      return bench;
    }
    bench.earlierReports = bench.report->Earlier();
  }
  return bench;
}

std::vector<KitRecord> RunBench(const BenchRequest& request, Bench& bench, const BenchHooks& hooks,
                                const StopControl& control, std::string& reportError) {
  std::unique_ptr<ReportWriter> writer;
  if (AppendLog* log = bench.reportLog.get()) {
    writer = std::make_unique<ReportWriter>(
        ReportWriter::Appender{[log](const std::string& lines) { return log->Append(lines); },
                               [log] { return log->Error(); }},
        request.reportFormat, log->WasEmpty());
  } else {
    writer = std::make_unique<ReportWriter>(bench.report.get(), request.reportFormat);
  }
  ReportWriter& report = *writer;
  if (!report.Begin()) {
    reportError = "report: " + (bench.report ? bench.report->Error() : report.Error());
    return {};
  }
  BatchPlan plan;
  plan.tool = request.tool;
  plan.noWait = request.noWait;
  plan.dryRun = request.dryRun;
  plan.backupDir = request.backupDir;
  plan.retry = request.retry;
  plan.makeDriver = [&request](Clock& clock, const BatchTarget& target) {
    if (request.options.tracePath.empty()) return MakeDriver(request.options, clock);
    KitOptions traced = request.options;
    traced.tracePath = KitTracePath(request.options.tracePath, target);
    return MakeDriver(traced, clock);
  };
  // A report that cannot be written stops every kit before its next step, as in quillonctl.
  plan.control = control;
  plan.control.check = [&control, &report] {
    if (StopRequest stop = control.check()) return stop;
    if (report.Failed()) return StopRequest{kExitUsage, "the report could not be written"};
    return StopRequest{};
  };
  ReportingView view(bench.targets.size(), report, hooks);
  std::vector<KitRecord> records;
  if (request.watch) {
    // The loop's kits run on threads of their own; the loop's waits
    // between listings are this thread's, and see the loop's end as well.
    const std::thread::id loop = std::this_thread::get_id();
    const std::function<StopRequest(int)> loopWait = hooks.loopWait ? hooks.loopWait : control.wait;
    plan.control.wait = [&control, loopWait, check = plan.control.check, loop](int milliseconds) {
      if (std::this_thread::get_id() != loop) return control.wait(milliseconds);
      if (StopRequest stop = check()) return stop;
      if (StopRequest stop = loopWait(milliseconds)) return stop;
      return check();
    };
    plan.work = [&hooks, &view](::quillon::KitSession& session, const BatchTarget& target) {
      hooks.work(view.SlotOf(target), session);
    };
    WatchPlan watch;
    watch.most = request.most;
    watch.listKits = [&bench] { return bench.listing.driver->ListKits(); };
    records = RunWatch(plan, watch, view);
  } else {
    const BatchTarget* first = bench.targets.data();
    plan.work = [&hooks, first](::quillon::KitSession& session, const BatchTarget& target) {
      hooks.work(static_cast<std::size_t>(&target - first), session);
    };
    records = RunBatch(bench.targets, plan, view);
  }
  if (!report.Finish()) reportError = "report: " + report.Error();
  return records;
}

}  // namespace quillon::python
