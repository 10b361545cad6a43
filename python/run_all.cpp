#include "python/run_all.h"

#include <utility>

#include "chip/backup_file.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "python/list_kits.h"
#include "session/exit_codes.h"

namespace quillon::python {
namespace {

// The script shows nothing as the kits go: the records say it all, and
// the report takes each as its kit finishes.
class ReportingView final : public BenchView {
 public:
  ReportingView(std::size_t kits, ReportWriter& report) : views_(kits), report_(report) {}
  SessionView& KitView(std::size_t slot) override { return views_.at(slot); }
  void Done(std::size_t, const KitRecord& record) override { report_.Record(record); }

 private:
  std::vector<SessionView> views_;
  ReportWriter& report_;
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
  if (!request.reportPath.empty()) {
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

std::vector<KitRecord> RunBench(const BenchRequest& request, Bench& bench, const BenchWork& work,
                                const StopControl& control, std::string& reportError) {
  ReportWriter report(bench.report.get(), request.reportFormat);
  if (!report.Begin()) {
    reportError = "report: " + bench.report->Error();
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
  const BatchTarget* first = bench.targets.data();
  plan.work = [&work, first](::quillon::KitSession& session, const BatchTarget& target) {
    work(static_cast<std::size_t>(&target - first), session);
  };
  ReportingView view(bench.targets.size(), report);
  std::vector<KitRecord> records = RunBatch(bench.targets, plan, view);
  if (!report.Finish()) reportError = "report: " + report.Error();
  return records;
}

}  // namespace quillon::python
