#pragma once
// quillon.run_all without Python: the kits the options list, each run on
// the bench (session/bench.h) as quillonctl --all runs them, one thread
// per kit, with the script's work in place of the steps; or a production
// loop (session/watch.h) as quillonctl --all --watch runs it. The records
// go into a report as the kits finish. Everything outside (the report
// path, the backup folder) is checked before any kit is opened.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chip/kit_steps.h"
#include "link/append_log.h"
#include "link/clock.h"
#include "link/kept_file.h"
#include "options/kit_options.h"
#include "session/bench.h"
#include "session/kit_record.h"
#include "session/report.h"
#include "session/stop.h"
#include "session/watch.h"

namespace quillon::python {

// The most times a kit runs again (retry), as quillonctl's --retry.
inline constexpr int kMostRetries = 10;

struct BenchRequest {
  KitOptions options;
  bool noWait = false;
  bool dryRun = false;
  std::string backupDir;
  int retry = 0;
  std::string reportPath;  // none when empty
  ReportFormat reportFormat = ReportFormat::JsonLines;
  std::string tool;        // the records' writer: "quillon 1.0.0"
  // A production loop: the kits there first, then each kit once each time
  // it is plugged in; the report a log, each record appended whole.
  bool watch = false;
  std::size_t most = 0;  // the loop ends once this many kits have finished (0: no end of its own)
};

// The bench ready to run: its kits, and the report's file made.
struct Bench {
  std::vector<BatchTarget> targets;  // none in a loop: it lists the kits itself
  std::unique_ptr<KeptFile> report;
  std::unique_ptr<AppendLog> reportLog;  // a loop's report
  // A loop's own driver to list with, again and again (a listing never waits).
  std::unique_ptr<ManualClock> listingClock;
  MadeDriver listing;
  // A batch that did not finish left its records in these files.
  std::vector<std::string> earlierReports;
  // Why the bench cannot run (nothing was opened): the kind says which
  // exception (NotOpened: no kit; SettingsFile: a path).
  StepFailure failure;
};

// Lists the kits and checks the report and the backup folder.
Bench PrepareBench(const BenchRequest& request);

// What the script does with the kits, and hears of them.
struct BenchHooks {
  // The script's work on kit slot's open session, on its thread.
  std::function<void(std::size_t slot, ::quillon::KitSession& session)> work;
  // Kit slot's record is complete and in the report; on its thread.
  std::function<void(std::size_t slot, const KitRecord& record)> done = [](std::size_t, const KitRecord&) {};
  // A loop's wait between listings (for real): a stop, or any request once
  // the loop is to take no more kits (the kits under way finish). The
  // control's own wait when empty.
  std::function<StopRequest(int milliseconds)> loopWait;
};

// One record per kit, in the listing's order (a loop's: in the order they
// were plugged in); control stops every kit before its next step, and a
// loop. reportError: why the report could not be written (empty when it
// was, or none was asked for).
std::vector<KitRecord> RunBench(const BenchRequest& request, Bench& bench, const BenchHooks& hooks,
                                const StopControl& control, std::string& reportError);

}  // namespace quillon::python
