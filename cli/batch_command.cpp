#include "cli/batch_command.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/batch_report.h"
#include "cli/batch_runner.h"
#include "cli/exit_codes.h"
#include "cli/kit_listing.h"
#include "cli/session_driver.h"
#include "link/clock.h"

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

// Each kit by its serial number, unless it has none or shares it with
// another (then by its index).
std::vector<BatchTarget> TargetsOf(const KitList& list) {
  std::map<std::string, int> seen;
  for (const KitEntry& kit : list.kits) ++seen[kit.serial];
  std::vector<BatchTarget> targets;
  for (const KitEntry& kit : list.kits) {
    const bool unique = !kit.serial.empty() && seen[kit.serial] == 1;
    targets.push_back({kit.index, unique ? kit.serial : std::string()});
  }
  return targets;
}

std::string Label(const BatchTarget& target) {
  return target.serial.empty() ? "#" + std::to_string(target.index) : target.serial;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int RunList(const Invocation& invocation, const Inputs& inputs, std::FILE* out, const ErrorLine& error) {
  const Listed listed = ListWith(invocation, inputs);
  if (!listed.error.empty()) {
    error(listed.error);
    return kExitLinkFailed;
  }
  if (!listed.list.available) {
    error(listed.list.error);
    return kExitLinkFailed;
  }
  const std::string text =
      invocation.options.json ? FormatKitListJson(listed.list) : FormatKitListText(listed.list);
  std::fputs(text.c_str(), out);
  return kExitDone;
}

int RunAll(const Invocation& invocation, const Inputs& inputs, std::FILE* out, const ErrorLine& error,
           const DeferredStopSignals& signals) {
  const Options& options = invocation.options;
  // A report that cannot be written stops the call before any kit is touched.
  std::unique_ptr<std::FILE, FileCloser> report;
  if (!options.reportPath.empty()) {
    report.reset(std::fopen(options.reportPath.c_str(), "wb"));
    if (!report) {
      error("--report: cannot write '" + options.reportPath + "': " + std::strerror(errno));
      return kExitUsage;
    }
  }
  const Listed listed = ListWith(invocation, inputs);
  if (!listed.error.empty()) {
    error(listed.error);
    return kExitLinkFailed;
  }
  if (!listed.list.available) {
    error("--all needs the kits listed: " + listed.list.error);
    return kExitLinkFailed;
  }
  if (listed.list.kits.empty()) {
    error("--all: the " + options.driver + " driver finds no kit");
    return kExitLinkFailed;
  }
  const std::vector<BatchTarget> targets = TargetsOf(listed.list);

  BatchPlan plan;
  plan.steps = invocation.steps;
  plan.noWait = options.simNoWait;
  plan.makeDriver = [&options, &inputs](Clock& clock) { return MakeSessionDriver(options, inputs.simState, clock); };
  plan.stopRequested = [&signals] { return signals.Pending(); };

  std::vector<std::string> labels;
  for (const BatchTarget& target : targets) labels.push_back(Label(target));
  const bool shown = !options.quiet && !options.json;
  std::vector<KitRecord> records;
  {
    BatchProgress progress(shown ? out : nullptr, labels, shown && BatchProgress::IsTerminal(out));
    records = RunBatch(targets, plan, progress);
  }

  for (const KitRecord& record : records) {
    if (record.exitCode == kExitDone) continue;
    error((record.serial.empty() ? "#" + std::to_string(record.index) : record.serial) + ": " + record.failedStep +
          ": " + record.error);
  }
  if (options.json) {
    for (const KitRecord& record : records) std::fputs(FormatJsonLine(record).c_str(), out);
  }
  int exitCode = WorstExitCode(records);
  if (report) {
    if (options.reportFormat == ReportFormat::Csv) std::fputs(CsvHeader().c_str(), report.get());
    for (const KitRecord& record : records) {
      const std::string line = options.reportFormat == ReportFormat::Csv ? FormatCsvLine(record) : FormatJsonLine(record);
      std::fputs(line.c_str(), report.get());
    }
    if (std::fflush(report.get()) != 0 || std::ferror(report.get()) != 0) {
      error("--report: writing '" + options.reportPath + "' failed: " + std::strerror(errno));
      if (exitCode == kExitDone) exitCode = kExitUsage;
    }
  }
  return exitCode;
}

}  // namespace quillon::cli
